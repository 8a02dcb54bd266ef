/*
 * Builds the widgets of the call screen once and refreshes them from each VoIPState handed to
 * render(). A render stores the state, settles a pending transfer, updates the background, top
 * bar, body and action keys, and last decides whether the screen should close. Taps and typed
 * digits work on the stored state and leave through the callbacks in m_links, which are tested
 * before use because they may be unset. Insight cards and action buttons are rebuilt only when
 * their inputs change, so they survive the frequent renders. Scrolling merely sets a flag that the
 * next render applies to the call bars.
 */
#include "bloc/call/call_view.h"

#include "app/app_logs.h"
#include "bloc/dialer/dialer_rules.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "sip/sip_call.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/buttons/round_icon_button.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/plain_widgets.h"
#include "ui/painting/styles.h"
#include "ui/retranslate.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

using namespace styles;

namespace
{

// The screen's own measures.
constexpr int kBackBox = 40;
constexpr int kBackIcon = 22;
constexpr int kDialerStripHeight = 60;
// Width kept free beside the power-dialer strip; the back button takes 40 of it.
constexpr int kDialerStripInset = 52;
constexpr int kControlSide = 58;
constexpr int kControlIcon = 24;
constexpr int kActionIcon = 30;
constexpr int kActionBox = 48;
constexpr int kNamePx = 18;
constexpr int kOrganizationsPx = 14;
constexpr int kStatusPx = 16;
constexpr int kHeadingPx = 18;
constexpr int kCopyIcon = 18;
constexpr int kCardRadius = 12;
constexpr int kPanelRadius = 16;
constexpr int kSpacing = 10;
constexpr int kBodyTop = 16;
constexpr int kOrganizationsLength = 30;

QLabel *textLabel(
    QWidget *parent, const QString &name, double pixelSize, const QColor &colour, int weight = QFont::Normal)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    QFont font(QStringLiteral("Roboto"));
    // The fraction is cut off and 9 is the floor, so 14.7 gives 14 and 8.6 gives 9.
    font.setPixelSize(std::max(9, int(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A rounded box painted in one colour (the caller card and the insight panel).
class RoundedBox : public QWidget
{
public:
    RoundedBox(QColor colour, int radius, bool topOnly, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_colour(colour)
        , m_radius(radius)
        , m_topOnly(topOnly)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        QRectF box = rect();
        // The lower edge is pushed below the widget by one radius, where the painter clips it, so
        // the bottom corners look square. With a height of 200 and a radius of 16 the box ends at
        // 216 and its lower curves begin at 200, just out of sight.
        if (m_topOnly)
            box.setBottom(box.bottom() + m_radius);
        painter.drawRoundedRect(box, m_radius, m_radius);
    }

private:
    QColor m_colour;
    int m_radius;
    bool m_topOnly;
};

// One of the round white in-call controls with its label below.
QWidget *controlButton(QWidget *parent, const QString &name, const QString &icon, std::function<void()> tap,
    QLabel **labelOut, QWidget **buttonOut)
{
    // Both out pointers are written without a check and must not be null. The box owns the button
    // and the label, and the label starts without text, which the caller has to supply.
    auto *box = new QWidget(parent);
    box->setObjectName(name + QStringLiteral("Box"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *button = new RoundIconButton(std::move(tap), AppIcons::kitIconPath(icon), AppColors::black85(), Qt::white,
        kControlIcon, 0, kControlSide, kControlSide, box);
    button->setObjectName(name);
    column->addWidget(button, 0, Qt::AlignHCenter);
    auto *label = textLabel(box, name + QStringLiteral("Label"), getFontSizeSmall(), Qt::white);
    column->addWidget(label, 0, Qt::AlignHCenter);
    *labelOut = label;
    *buttonOut = button;
    return box;
}

QString displayKey(const QString &key)
{
    // "Create \ncontact": the key holds a line break.
    return translate(key);
}

} // namespace

// The live SIP call is the better source, as it knows mute as well as hold. Without one, only the
// hold flag of the call record is left, and everything else reports as other.
CallLineReport callLineReport(const ExtendedCall &call)
{
    if (const sip::SipCall *sipCall = VoIPBloc::sipCallOf(&call))
        return callLineReportOf(sipCall->lastState(), sipCall->isMuted(), sipCall->isOnHold());
    return call.isHold() ? CallLineReport::hold : CallLineReport::other;
}

CallHoldSide callHoldSide(const ExtendedCall &call)
{
    if (const sip::SipCall *sipCall = VoIPBloc::sipCallOf(&call)) {
        // Our own hold is tested first, so a call held from both sides reports us.
        if (sipCall->isOnHold())
            return CallHoldSide::us;
        if (sipCall->isRemoteHold())
            return CallHoldSide::farEnd;
        return CallHoldSide::none;
    }
    return call.isHold() ? CallHoldSide::us : CallHoldSide::none;
}

// Empty while the call has no SIP side or has not reported its end. An end without a cause is
// passed on as code 0 with an empty reason.
QString callFailure(const ExtendedCall &call)
{
    const sip::SipCall *sipCall = VoIPBloc::sipCallOf(&call);
    if (!sipCall || !sipCall->endReport())
        return {};
    const sip::CallState end = *sipCall->endReport();
    return callFailureText(sipCall->direction() == sip::CallDirection::OUTGOING, end.state, end.originator,
        end.cause ? end.cause->code : 0, end.cause ? end.cause->reason : QString());
}

CallView::CallView(CallViewLinks links, std::optional<QString> number, QWidget *parent)
    : QWidget(parent)
    , m_links(std::move(links))
    , m_routeNumber(std::move(number))
    , m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setObjectName(QStringLiteral("CallView"));
    // Without a focus policy that accepts the keyboard, typed digits would not reach
    // keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    build();
}

CallView::~CallView() = default;

void CallView::keyPressEvent(QKeyEvent *event)
{
    // Ctrl, Alt and Meta combinations stay free for shortcuts. Shift is not among them, because
    // many keyboard layouts need it for * and #.
    const bool chord = event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString tones = chord ? QString() : dtmfTonesOf(event->text());
    const ExtendedCall *call = m_state.activeCall.get();
    // Tones go out only while the call is in progress. In any other case the key goes to the base
    // class, which lets it travel on to the parent widget.
    if (!tones.isEmpty() && m_links.send && call && call->extendedStatus == ExtendedCallStatuses::progress) {
        m_links.send(SendDTMFVoipEvent { tones });
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CallView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The keyboard reaches the screen (its digits) unless a field of its own
    // has it; asked once the page is in place.
    QTimer::singleShot(0, this, [this] {
        // The view may have been hidden again before the timer fires, hence the visibility test.
        // Focus inside one of its child widgets is left alone.
        QWidget *focus = QApplication::focusWidget();
        if (isVisible() && (!focus || !isAncestorOf(focus)))
            setFocus(Qt::OtherFocusReason);
    });
}

// Runs once, from the constructor, before any state is known. Parts that depend on the state start
// hidden, empty or with zero height and get their content from render(). The column holds the top
// bar, the scrolling body, which takes the spare height, and the action bar.
void CallView::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setAutoFillBackground(true);

    // Top bar: the title row (back button, or the power-dialer band) over the call bars.
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("callTopBar"));
    auto *top = new QVBoxLayout(m_topBar);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    m_titleRow = new QWidget(m_topBar);
    auto *titleRow = new QHBoxLayout(m_titleRow);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    // Two back buttons are made, one for the plain title row and one inside the power-dialer band.
    // They share an object name and renderTopBar() shows one at a time, so backButton() is the way
    // to get the current one.
    auto makeBack = [this](QWidget *parent) {
        auto *back = new RoundIconButton([this] { tapBack(); }, AppIcons::kitIconPath(QStringLiteral("arrow_back")),
            QColor(Qt::white), Qt::transparent, kBackIcon, 0, kBackBox, kBackBox, parent);
        back->setObjectName(QStringLiteral("callBack"));
        Navigator::markBackArrow(back);
        return back;
    };
    m_plainBack = makeBack(m_titleRow);
    titleRow->addWidget(m_plainBack);
    m_dialerBand = new QWidget(m_titleRow);
    m_dialerBand->setObjectName(QStringLiteral("powerDialerBand"));
    fillBackground(m_dialerBand, AppColors::callDialerBand);
    auto *band = new QHBoxLayout(m_dialerBand);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(0);
    m_dialerBack = makeBack(m_dialerBand);
    band->addWidget(m_dialerBack);
    auto *divider = new QFrame(m_dialerBand);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,90);"));
    band->addWidget(divider);
    m_dialerBand->setFixedHeight(kDialerStripHeight);
    m_dialerBand->hide();
    titleRow->addWidget(m_dialerBand, 1);
    // With the band hidden, this stretch keeps the plain back button at the left edge.
    titleRow->addStretch();
    top->addWidget(m_titleRow);
    m_bars = new CoreWaitingCallListCallBarView(m_links.callBars, false, m_topBar);
    // The bars take no room until renderTopBar() works out their height from a state.
    m_bars->setFixedHeight(0);
    top->addWidget(m_bars);
    column->addWidget(m_topBar);

    // Body.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("callBody"));
    // The content grows to the size of the viewport, which lets the insight panel stretch to the
    // bottom when the call block is short.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A body taller than the window shows a thin scroll bar: the cue that more lies below.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Viewport and content stay unfilled so that the background colour of the whole view, set in
    // render(), shows through behind the white text.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto *body = new QVBoxLayout(m_content);
    body->setContentsMargins(0, kBodyTop, 0, 0);
    body->setSpacing(kSpacing * 2);

    m_callBlock = new QWidget(m_content);
    m_callBlock->setObjectName(QStringLiteral("callBlock"));
    // On a wide window the block stops growing here, and the stretches around it further down keep
    // it centred.
    m_callBlock->setMaximumWidth(int(getDialerWidth()));
    auto *block = new QVBoxLayout(m_callBlock);
    block->setContentsMargins(kSpacing, 0, kSpacing, 0);
    block->setSpacing(kSpacing);

    // Client info.
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addStretch();
    m_name = textLabel(m_callBlock, QStringLiteral("callName"), kNamePx, Qt::white);
    nameRow->addWidget(m_name);
    auto *copy = new RoundIconButton([this] { tapCopy(); }, AppIcons::popupMenuIconPath(QStringLiteral("copy")),
        QColor(Qt::white), Qt::transparent, kCopyIcon, 0, kCopyIcon + 8, kCopyIcon + 8, m_callBlock);
    copy->setObjectName(QStringLiteral("callCopyNumber"));
    m_copy = copy;
    nameRow->addWidget(copy);
    nameRow->addStretch();
    block->addLayout(nameRow);
    m_organizations
        = textLabel(m_callBlock, QStringLiteral("callOrganizations"), kOrganizationsPx, Qt::white, QFont::Light);
    block->addWidget(m_organizations);
    m_status = textLabel(m_callBlock, QStringLiteral("callStatus"), kStatusPx, Qt::white);
    block->addWidget(m_status);
    m_duration = textLabel(m_callBlock, QStringLiteral("callDuration"), getFontSizeMedium(), Qt::white);
    block->addWidget(m_duration);

    // Caller card.
    m_card = new RoundedBox(QColor::fromRgba(AppColors::callCardShade), kCardRadius, false, m_callBlock);
    m_card->setObjectName(QStringLiteral("callerCard"));
    auto *card = new QHBoxLayout(m_card);
    card->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    auto *cardText = new QVBoxLayout;
    cardText->setSpacing(2);
    m_callerLabel = textLabel(m_card, QStringLiteral("callerLabel"), getFontSizeLarge(), Qt::white);
    // Limits a long host name to about three times the font size: 16 would give 48 pixels.
    m_callerLabel->setMaximumHeight(int(getFontSizeLarge() * 3));
    m_from = textLabel(m_card, QStringLiteral("callerFrom"), getFontSizeLarge(), Qt::white);
    m_to = textLabel(m_card, QStringLiteral("callerTo"), getFontSizeLarge(), Qt::white);
    cardText->addWidget(m_callerLabel);
    cardText->addWidget(m_from);
    cardText->addWidget(m_to);
    card->addStretch();
    card->addLayout(cardText);
    card->addStretch();
    block->addWidget(m_card);

    // Call controls.
    m_controls = new QWidget(m_callBlock);
    m_controls->setObjectName(QStringLiteral("callControls"));
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, kSpacing, 0, 0);
    // Local pointers are enough for these two labels, as their text depends on the language alone.
    // The contact label is a member because renderBody() switches it between creating and editing.
    QLabel *newCallLabel = nullptr;
    QLabel *dialerLabel = nullptr;
    controls->addWidget(controlButton(
        m_controls, QStringLiteral("callCreateContact"), QStringLiteral("person_add"),
        [this] { tapCreateOrEditContact(); }, &m_createContactLabel, &m_createContact));
    controls->addStretch();
    controls->addWidget(controlButton(
        m_controls, QStringLiteral("callNewCall"), QStringLiteral("add_call"),
        [this] {
            if (m_links.openNewCallSheet)
                m_links.openNewCallSheet();
        },
        &newCallLabel, &m_newCall));
    controls->addStretch();
    controls->addWidget(controlButton(
        m_controls, QStringLiteral("callDialer"), QStringLiteral("dialpad"),
        [this] {
            if (m_links.openDialerSheet)
                m_links.openDialerSheet();
        },
        &dialerLabel, &m_dialer));
    // The callback holds raw label pointers. Both labels are descendants of m_controls, the widget
    // the callback is registered with.
    retranslateOnLanguageChange(m_controls, [newCallLabel, dialerLabel] {
        newCallLabel->setText(displayKey(QStringLiteral("New \ncall")));
        dialerLabel->setText(displayKey(QStringLiteral("Dialer call")));
    });
    block->addWidget(m_controls);

    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(m_callBlock, 1);
    centre->addStretch();
    body->addLayout(centre);

    // Insight panel.
    m_insight = new RoundedBox(QColor(Qt::white), kPanelRadius, true, m_content);
    m_insight->setObjectName(QStringLiteral("callInsight"));
    auto *insight = new QVBoxLayout(m_insight);
    insight->setContentsMargins(kSpacing * 2, kSpacing * 2, kSpacing * 2, kSpacing * 2);
    insight->setSpacing(kSpacing);
    auto *heading
        = textLabel(m_insight, QStringLiteral("callInsightHeading"), kHeadingPx, AppColors::black85(), QFont::DemiBold);
    heading->setText(QStringLiteral("Vistrel"));
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    insight->addWidget(heading);
    // The cards get a layout of their own, so renderInsight() can empty it without touching the
    // heading above or the stretch below.
    m_insightCards = new QVBoxLayout;
    m_insightCards->setSpacing(kSpacing);
    insight->addLayout(m_insightCards);
    insight->addStretch();
    body->addWidget(m_insight, 1);

    // The scroll area takes ownership of m_content here, which is why it was created without a
    // parent. Its layout is set before this call, as QScrollArea requires.
    m_scroll->setWidget(m_content);
    column->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CallView::onScrolled);

    // Action bar.
    m_actionBar = new QWidget(this);
    m_actionBar->setObjectName(QStringLiteral("callActions"));
    // Notices (a CRM project's "Not implement") keep clear of the keys.
    m_actionBar->installEventFilter(this);
    fillBackground(m_actionBar, AppColors::white);
    // A hairline along the bar's top: the white insight panel, cut by the edge of
    // the scrolling body, reads as continuing above the bar, not as hidden under it.
    auto *barColumn = new QVBoxLayout(m_actionBar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    auto *hairline = new QFrame(m_actionBar);
    hairline->setObjectName(QStringLiteral("callActionsEdge"));
    hairline->setFixedHeight(1);
    fillBackground(hairline, qRgb(224, 224, 224)); // 12 % black on white
    barColumn->addWidget(hairline);
    // Only this inner row is emptied and refilled by renderActions(); the hairline above it stays
    // in place.
    m_actionRow = new QHBoxLayout;
    m_actionRow->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    barColumn->addLayout(m_actionRow);
    m_actionBar->hide();
    column->addWidget(m_actionBar);
}

// Gives a dummy entry when no lookup is linked, so callers can read the fields without a check.
TelephonyData CallView::entryOf(const QString &number) const
{
    return m_links.telephonyData ? m_links.telephonyData(number) : TelephonyData::dummy();
}

// The state is stored first because tap handlers and onScrolled() read it later. Closing comes
// last, once the widgets match the state, and is only scheduled, so the view is not removed in the
// middle of a render.
void CallView::render(const VoIPState &state)
{
    m_state = state;
    // Kept in a local before the member is cleared, since callViewClosing() at the end still has
    // to know whether this was the first render.
    const bool firstBuild = m_firstBuild;
    m_firstBuild = false;
    settleTransfer(state);
    const ExtendedCall *active = state.activeCall.get();
    m_background = callScreenBackground(active);
    fillBackground(this, m_background);
    renderTopBar(state);
    const TelephonyData entry = active ? entryOf(active->number) : TelephonyData::dummy();
    renderBody(state, entry);
    renderActions(state, active ? callLineReport(*active) : CallLineReport::other);
    const bool closeWindows = m_links.closeWindows && m_links.closeWindows();
    const std::optional<QString> route = m_links.callViewRoute ? m_links.callViewRoute() : std::nullopt;
    scheduleClose(callViewClosing(state, closeWindows, route, firstBuild));
}

void CallView::renderTopBar(const VoIPState &state)
{
    const bool dialerForm = callScreenPowerDialerForm(state);
    // The strip is requested the first time the power-dialer form appears and then kept. If the
    // link gives none, the next render in that form asks again.
    if (dialerForm && !m_dialerStrip && m_links.powerDialerStrip) {
        m_dialerStrip = m_links.powerDialerStrip();
        if (m_dialerStrip) {
            m_dialerStrip->setParent(m_dialerBand);
            // A display 360 wide leaves 308 for the strip. The lower bound of 0 covers a display
            // narrower than the inset, as a widget cannot have a negative size.
            m_dialerStrip->setFixedSize(std::max(0, int(displayWidth()) - kDialerStripInset), kDialerStripHeight);
            m_dialerBand->layout()->addWidget(m_dialerStrip);
        }
    }
    m_dialerBand->setVisible(dialerForm);
    m_plainBack->setVisible(!dialerForm);
    // The bars and the height calculation below must get the same flag, or the space reserved
    // would not fit what is shown.
    m_bars->setShowActiveCallBar(m_showActiveCallBar);
    m_bars->render(state);
    m_bars->setFixedHeight(callScreenBarsHeight(state, m_showActiveCallBar));
}

// Without an active call the whole body is hidden and its old texts stay in the labels, so the
// text getters are meaningful only while a call is active.
void CallView::renderBody(const VoIPState &state, const TelephonyData &entry)
{
    const ExtendedCall *call = state.activeCall.get();
    m_scroll->setVisible(call != nullptr);
    if (!call)
        return;
    m_name->setText(callScreenName(*call, entry));
    const QString organizations = callScreenOrganizations(*call, entry);
    m_organizations->setText(organizations);
    m_organizations->setToolTip(callScreenOrganizationsTooltip(entry));
    m_organizations->setVisible(!organizations.isEmpty());
    m_status->setText(callScreenStatusText(*call, callHoldSide(*call), callFailure(*call)));
    // The duration is measured against the clock at the moment of rendering, so it moves on only
    // when render() runs again.
    m_duration->setText(callScreenDurationText(*call, m_nowMs()));

    m_callerLabel->setText(translate(callerCardLabelKey(entry)) + QStringLiteral(": ") + state.user.host);
    const QStringList directions = callerCardDirections(entry);
    // Numbers shorter than six characters are not worth a line of their own, here and for the
    // other direction below.
    const bool hasFrom = entry.from.size() >= 6;
    m_from->setText(hasFrom ? directions.value(0) : QString());
    m_from->setVisible(hasFrom);
    // The position depends on whether the first line is in use. With a from of 3 characters and a
    // to of 7, the to text is read from index 0; with both long enough, from index 1. An index
    // past the end gives an empty string, which hides the label.
    const QString to = entry.to.size() >= 6 ? directions.value(hasFrom ? 1 : 0) : QString();
    m_to->setText(to);
    m_to->setVisible(!to.isEmpty());

    // Calls of the spy type offer no contact, new call or dialer buttons.
    m_controls->setVisible(call->isNotSpyType());
    m_createContactLabel->setText(
        displayKey(entry.contactId ? QStringLiteral("Edit \ncontact") : QStringLiteral("Create \ncontact")));
    renderInsight(*call, entry);
}

void CallView::renderInsight(const ExtendedCall &call, const TelephonyData &entry)
{
    const QString cleared = TransformerHelper::clearedPhoneNumber(call.number);
    // The route's number counts for the first build only.
    const QString number = m_routeNumber && !m_routeNumber->isEmpty() ? *m_routeNumber : cleared;
    // Dropped after one use, so the next render compares the call's own cleared number. If that
    // differs from the route's number, the cards are built again then. An empty route number
    // counts as none.
    if (m_routeNumber) {
        m_routeNumber.reset();
    }
    const QString visitor = insightVisitorId(call, entry);
    // Renders come often and the cards may hold loaded content, so they stay while number and
    // visitor are the same. The flag makes the first pass build them even when both values are
    // empty.
    if (m_insightBuilt && number == m_insightNumber && visitor == m_insightVisitor)
        return;
    m_insightBuilt = true;
    m_insightNumber = number;
    m_insightVisitor = visitor;
    // takeAt() hands over the layout item but not the widget, so each is disposed of separately.
    // The widget goes through deleteLater() in case one of its own handlers is still running.
    while (QLayoutItem *item = m_insightCards->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The CRM card is for external numbers only and comes above the visitor card. Either factory
    // may return null, in which case nothing is added.
    if (isExternalNumber(call.number) && m_links.crmCard) {
        std::optional<CRMCallData> data;
        if (call.crmCallData)
            data = *call.crmCallData;
        if (QWidget *crm = m_links.crmCard(number, data))
            m_insightCards->addWidget(crm);
    }
    if (m_links.visitorCard) {
        if (QWidget *visitorCard = m_links.visitorCard(visitor, number))
            m_insightCards->addWidget(visitorCard);
    }
}

bool CallView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_actionBar
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show
            || event->type() == QEvent::Hide)) {
        // The clearance reaches from the top of the bar to the bottom of the view: a view 700 high
        // with the bar at 620 gives 80. A hidden bar needs none, which is why Show and Hide are
        // watched along with Move and Resize.
        const int clearance = m_actionBar->isVisible() ? height() - m_actionBar->mapTo(this, QPoint(0, 0)).y() : 0;
        Navigator::setSnackBarClearance(this, std::max(clearance, 0));
    }
    // The event is passed on, so the bar still handles its own moves and resizes.
    return QWidget::eventFilter(watched, event);
}

void CallView::renderActions(const VoIPState &state, CallLineReport line)
{
    const ExtendedCall *call = state.activeCall.get();
    const QList<CallActionKey> keys
        = call ? callActionKeys(call->extendedStatus, call->extendedType, line) : QList<CallActionKey> {};
    // Set before the early return below. No call means no keys, and the bar disappears.
    m_actionBar->setVisible(!keys.isEmpty());
    const QString callId = call ? call->id : QString();
    // The same keys for the same call keep their buttons, so a render in the middle of a press
    // does not take the button from under the pointer. A different call gets new ones even if its
    // keys are equal.
    if (keys == m_keys && callId == m_keysCallId)
        return;
    m_keys = keys;
    m_keysCallId = callId;
    // A tap can lead to a new state, and so to this loop, while the tapped button is still in its
    // handler; deleting it at once would pull it away from running code.
    for (const auto &entry : m_actionButtons)
        entry.second->deleteLater();
    // Emptied right away so that actionButton() cannot return a button that is waiting for
    // deletion.
    m_actionButtons.clear();
    while (QLayoutItem *item = m_actionRow->takeAt(0))
        delete item;
    // Two keys get equal space before, between and after them. Three or more have space only
    // between them, with the outer ones at the edges of the row.
    const bool spaceAround = keys.size() == 2;
    if (spaceAround)
        m_actionRow->addStretch();
    for (CallActionKey key : keys) {
        QWidget *button = nullptr;
        // Only the key is captured. tapAction() looks up the active call at the time of the tap,
        // so the button never holds on to an old call.
        auto tap = [this, key] { tapAction(key); };
        switch (key) {
        case CallActionKey::pickUp:
            button = new PickUpPhoneBig(tap, m_actionBar);
            break;
        case CallActionKey::hangUp:
            button = new PutDownPhoneBig(tap, m_actionBar);
            break;
        case CallActionKey::sendSms:
            button = new SmsNumber(tap, m_actionBar);
            break;
        // The remaining keys share one flat icon button. Unmute and play are drawn in red, which
        // marks a call that is muted or on hold right now.
        default: {
            QString icon;
            QColor colour = AppColors::black75();
            QString path;
            switch (key) {
            case CallActionKey::transfer:
                path = AppIcons::popupMenuIconPath(QStringLiteral("transfer_call"));
                break;
            case CallActionKey::mute:
                icon = QStringLiteral("mic_off");
                break;
            case CallActionKey::unmute:
                icon = QStringLiteral("mic");
                colour = QColor::fromRgba(AppColors::hangUpRed);
                break;
            case CallActionKey::pause:
                icon = QStringLiteral("pause");
                break;
            case CallActionKey::play:
                icon = QStringLiteral("play");
                colour = QColor::fromRgba(AppColors::hangUpRed);
                break;
            default:
                break;
            }
            // Transfer has already set its path from the popup menu icons; the others name a kit
            // icon and get their path here.
            if (path.isEmpty())
                path = AppIcons::kitIconPath(icon);
            button = new RoundIconButton(
                tap, path, colour, Qt::transparent, kActionIcon, 0, kActionBox, kActionBox, m_actionBar);
            break;
        }
        }
        // The name is built from the untranslated key with its spaces removed, so it is the same
        // in every language, while the tooltip is translated.
        button->setObjectName(QStringLiteral("callAction_") + callActionTooltipKey(key).remove(u' '));
        button->setToolTip(translate(callActionTooltipKey(key)));
        m_actionButtons.append({ key, button });
        // The count test skips the gap before the first button, which would push the row away from
        // the left edge.
        if (!spaceAround && m_actionRow->count() > 0)
            m_actionRow->addStretch();
        m_actionRow->addWidget(button, 0, Qt::AlignVCenter);
        if (spaceAround)
            m_actionRow->addStretch();
    }
    // A single key got no stretch in the loop, so one is put on each side to centre it.
    if (keys.size() == 1) {
        m_actionRow->insertStretch(0);
        m_actionRow->addStretch();
    }
}

void CallView::onScrolled(int offset)
{
    // The flag is left alone without a call, as the body is hidden then and scroll changes mean
    // nothing.
    if (!m_state.activeCall)
        return;
    // Takes effect at the next build.
    m_showActiveCallBar = nextShowActiveCallBar(offset, m_showActiveCallBar, m_state.activeCall.get());
}

QString CallView::nameText() const
{
    return m_name->text();
}
QString CallView::organizationsText() const
{
    // isHidden() tells whether the label itself was hidden, so the answer is right even while the
    // window is not on screen; isVisible() would be false then.
    return m_organizations->isHidden() ? QString() : m_organizations->text();
}
QString CallView::statusText() const
{
    return m_status->text();
}
QString CallView::durationText() const
{
    return m_duration->text();
}
QString CallView::callerLabelText() const
{
    return m_callerLabel->text();
}

// Lists the lines that are shown, from before to, so the result has between zero and two entries.
QStringList CallView::callerDirections() const
{
    QStringList out;
    for (const QLabel *label : { m_from, m_to })
        if (!label->isHidden() && !label->text().isEmpty())
            out << label->text();
    return out;
}

// Null when the key is not offered at the moment. The pointer is good only until renderActions()
// next replaces the buttons, so it should not be kept.
QWidget *CallView::actionButton(CallActionKey key) const
{
    for (const auto &entry : m_actionButtons)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

QWidget *CallView::controlsRow() const
{
    return m_controls->isHidden() ? nullptr : m_controls;
}
QWidget *CallView::createContactButton() const
{
    return m_createContact;
}
QWidget *CallView::newCallButton() const
{
    return m_newCall;
}
QWidget *CallView::dialerButton() const
{
    return m_dialer;
}
QWidget *CallView::copyButton() const
{
    return m_copy;
}
QWidget *CallView::backButton() const
{
    // Follows the choice made in renderTopBar(): the button inside the band while the band is
    // shown, otherwise the plain one.
    return m_dialerBand->isHidden() ? m_plainBack : m_dialerBack;
}
QWidget *CallView::insightPanel() const
{
    return m_insight;
}
QWidget *CallView::powerDialerBand() const
{
    return m_dialerBand->isHidden() ? nullptr : m_dialerBand;
}
int CallView::barsHeight() const
{
    // setFixedHeight() sets the minimum and maximum alike, so the maximum gives the wanted height
    // even before the layout has run.
    return m_bars->maximumHeight();
}

} // namespace telvana
