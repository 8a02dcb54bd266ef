/*
 * Draws the call bars: the active call, the first ringing call, the number of waiting calls and
 * one held call, plus a sheet that lists the calls. The view builds four fixed rows once; each
 * render() then refills or hides them from a VoIPState. Taps and buttons change no call themselves
 * but send events through CallBarLinks, whose hooks are mostly tested before use because they may
 * be unset. Since such an event can cause a redraw while a button is still running its handler,
 * old widgets are removed with deleteLater. render() has to run before the sheet is opened, as the
 * sheet reads the stored state.
 */
#include "bloc/core/core_call_bars_view.h"

#include "bloc/core/core_main_rules.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/buttons/round_icon_button.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/plain_widgets.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace telvana
{

using namespace styles;

namespace
{

QString ellipsis(const QString &text, int length)
{
    // A length of zero or less means no limit. The dots come on top of the limit: "Incoming call"
    // with length 8 becomes "Incoming...", which has 11 characters.
    if (length <= 0 || text.size() <= length)
        return text;
    return text.left(length) + QStringLiteral("...");
}

QString nameOf(const ExtendedCall &call, const CallBarLinks &links)
{
    // The name to fall back on is the one from the link, or the plain number if the link is unset
    // or returns nothing. getName receives it and makes the final choice.
    QString fallback = links.fallbackName ? links.fallbackName(call.number) : QString();
    if (fallback.isEmpty())
        fallback = call.number;
    return call.getName(fallback);
}

// A full-width bar that reports taps.
class TapBar : public QWidget
{
public:
    explicit TapBar(QWidget *parent)
        : QWidget(parent)
    {
    }
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must also happen inside the bar, so a press can be cancelled by dragging the
        // pointer away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) {
            // A copy: what the tap sends redraws the bar, which replaces onTap
            // while it runs.
            const auto tap = onTap;
            tap();
        }
    }
};

void clearLayout(QWidget *widget)
{
    // The children are deleted later, because one of them may be the button whose handler led to
    // this redraw. The cast skips children that are not widgets, such as the layout.
    for (QObject *child : widget->children())
        if (auto *w = qobject_cast<QWidget *>(child))
            w->deleteLater();
    // The layout must go at once: a QWidget accepts no new layout while it still has one, and the
    // callers create theirs right after this.
    delete widget->layout();
}

QStringList labelTexts(const QWidget *widget)
{
    QStringList out;
    // isHidden() reads the row's own flag, so the texts of a shown row are found even while its
    // window is not on screen.
    if (!widget || widget->isHidden())
        return out;
    for (const QLabel *l : widget->findChildren<QLabel *>())
        if (!l->text().isEmpty() && !l->property("deleting").toBool())
            out << l->text();
    return out;
}

// Phone buttons never grow taller than the bar they sit in.
template <class Button> Button *fitted(Button *button)
{
    // The smaller of the two sizes wins, which leaves at least 10 pixels of the row height free
    // however large the configured button is.
    const double side = std::min<double>(getSizeCallingBtn(), CoreWaitingCallListCallBarView::rowHeight - 10);
    button->setBox(side, side);
    button->setFixedSize(int(side), int(side));
    return button;
}

} // namespace

// Builds one row for a single call, used both for the held row and in the waiting sheet. The call
// must not be null, as it is read at once. The content is fixed at construction, so a change in
// the call shows only when the owner builds a new row.
CoreCallRowView::CoreCallRowView(const VoIPState &state, ExtendedCallPtr call, const CallBarLinks &links,
    std::function<void()> onTap, std::function<bool()> stillListed, std::function<void()> closeOwnSheet,
    QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("callRow_") + call->id);
    setFixedHeight(CoreWaitingCallListCallBarView::rowHeight);
    const bool held = call->isHold();
    // Held is tested first, so a held incoming call gets the waiting colour and not the incoming
    // one. The text colour below follows the same flag to stay readable.
    fillBackground(this,
        held                         ? AppColors::callWaiting
            : call->isIncomingType() ? AppColors::callIncoming
                                     : AppColors::callConnected);
    const QColor text = held ? QColor::fromRgba(AppColors::darkText) : QColor(Qt::white);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    auto *name = colouredLabel(nameOf(*call, links), getFontSizeLarge(), text, this, QStringLiteral("callRowName"));
    name->setMaximumWidth(int(displayWidth() * 0.3));
    left->addWidget(name);
    // Only a held row has a second line. It shows the duration unless the call is still dialing,
    // when it shows the direction instead.
    if (held) {
        QString second;
        if (call->isIncomingType() && call->isDialingStatus())
            second = ellipsis(translate("Incoming call") + QStringLiteral(" ..."), getEllipsisCallStatusLength());
        else if (call->isOutgoingType() && call->isDialingStatus())
            second = translate("Calling") + QStringLiteral(" ...");
        else
            second = call->duration();
        auto *secondLabel = colouredLabel(
            second, getFontSizeMedium(), QColor::fromRgba(AppColors::darkText), this, QStringLiteral("callRowTime"));
        left->addWidget(secondLabel);
    }
    row->addLayout(left);
    row->addStretch();
    m_status = colouredLabel(ellipsis(callRowStatusLabel(*call), getEllipsisCallStatusLength()), getFontSizeSmall(),
        text, this, QStringLiteral("callRowStatus"));
    row->addWidget(m_status);
    // The handlers below copy the id and the send hook, so they need neither the call object nor
    // this row to send their event.
    const QString id = call->id;
    const auto send = links.send;
    if (held) {
        m_transferEnabled = heldTransferEnabled(state);
        const QColor colour = QColor::fromRgba(m_transferEnabled ? AppColors::darkText : AppColors::grey);
        auto *transferBox = new QVBoxLayout;
        transferBox->setSpacing(0);
        // Captured when the row is built, so the message names the call that was active at that
        // time.
        const ExtendedCallPtr active = state.activeCall;
        const bool enabled = m_transferEnabled;
        const auto transferTo = links.attendedTransfer;
        auto *transfer = new RoundIconButton(
            [this, transferTo, id, active, enabled] {
                // Repeats the setEnabled() state below, so the handler does nothing even if it is
                // called on a disabled button.
                if (!enabled)
                    return;
                const QString who = active ? TransformerHelper::prettyDirectionTransformer(active->number)
                                           : translate("unknown user");
                SnackBarInfo::show(this, translate("Transfer to ") + who);
                if (transferTo)
                    transferTo(id);
            },
            AppIcons::kitIconPath(QStringLiteral("add_call")), colour, Qt::transparent, 20, 5, 30, 30, this);
        transfer->setObjectName(QStringLiteral("callRowTransfer"));
        transfer->setEnabled(enabled);
        transferBox->addWidget(transfer, 0, Qt::AlignHCenter);
        transferBox->addWidget(colouredLabel(translate("Transfer"), getFontSizeSmall(), colour, this));
        row->addLayout(transferBox);
    }
    if (call->isIncomingType() && call->isDialingStatus()) {
        const auto openCallScreen = links.openCallScreen;
        const auto currentPage = links.currentPageName;
        const QString number = call->number;
        auto *accept = fitted(new PickUpPhone(
            [send, id, openCallScreen, currentPage, number, closeOwnSheet] {
                if (send)
                    send(AcceptCallControlVoIPEvent { id, true });
                // The sheet's version of this hook only schedules the closing, so the rest of this
                // handler still runs on living widgets. The held row passes no hook.
                if (closeOwnSheet)
                    closeOwnSheet();
                if (send)
                    send(ChangeActiveControlVoipEvent { id, true });
                // The call screen is not opened a second time when it is already the current page.
                // Without a page hook it is opened.
                if (openCallScreen && (!currentPage || currentPage() != QStringLiteral("CallView")))
                    openCallScreen(number);
            },
            0, this));
        accept->setObjectName(QStringLiteral("callRowAccept"));
        row->addWidget(accept);
        row->addSpacing(10);
    }
    auto *end = fitted(new PutDownPhone(
        [send, id, stillListed] {
            // A call that has left the list gets no end event. Without the stillListed hook the
            // call counts as listed.
            if (send && (!stillListed || stillListed()))
                send(EndCallControlVoIPEvent { id, false });
        },
        0, this));
    end->setObjectName(QStringLiteral("callRowEnd"));
    row->addWidget(end);
}

QString CoreCallRowView::statusText() const
{
    return m_status->text();
}

void CoreCallRowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_onTap)
        m_onTap();
}

CoreWaitingCallListCallBarView::CoreWaitingCallListCallBarView(
    CallBarLinks links, bool showActiveCallBar, QWidget *parent)
    : QWidget(parent)
    , m_links(std::move(links))
    , m_showActiveCallBar(showActiveCallBar)
{
    setObjectName(QStringLiteral("CoreWaitingCallListCallBarView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The members are plain widget pointers, so the render methods cast them back to TapBar to set
    // onTap. That works only as long as these two rows are created as TapBar here.
    m_active = new TapBar(this);
    m_active->setObjectName(QStringLiteral("activeCallBar"));
    m_ringing = new TapBar(this);
    m_ringing->setObjectName(QStringLiteral("ringingCallBar"));
    auto *waiting = new TapBar(this);
    waiting->onTap = [this] { openWaitingSheet(); };
    m_waiting = waiting;
    m_waiting->setObjectName(QStringLiteral("waitingCallBar"));
    fillBackground(m_waiting, AppColors::callWaiting);
    auto *waitingRow = new QHBoxLayout(m_waiting);
    m_waitingText = colouredLabel(QString(), getFontSizeMedium(), QColor::fromRgba(AppColors::darkText), m_waiting,
        QStringLiteral("waitingCallText"));
    waitingRow->addWidget(m_waitingText, 0, Qt::AlignCenter);
    m_held = new QWidget(this);
    m_held->setObjectName(QStringLiteral("heldCallRow"));
    // This order is the order on screen, from top to bottom. The rows start hidden and stay so
    // until render() decides which of them to show.
    for (QWidget *row : { m_active, m_ringing, m_waiting, m_held }) {
        row->setFixedHeight(rowHeight);
        row->hide();
        column->addWidget(row);
    }
    m_sheetTimer.setInterval(1000);
    // Rebuilding the rows once a second keeps the durations in the open sheet running, even when
    // no new state arrives.
    connect(&m_sheetTimer, &QTimer::timeout, this, [this] { renderSheet(); });
    // Each tap restarts this timer, so only the last row is sent: tapping call A and then call B
    // within debounceMs makes just B active.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        if (m_links.send && !m_pendingRow.isEmpty())
            m_links.send(ChangeActiveControlVoipEvent { m_pendingRow, true });
    });
}

CoreWaitingCallListCallBarView::~CoreWaitingCallListCallBarView()
{
    // The sheet is created without a parent, so destroying this view would not remove it.
    closeSheet();
}

void CoreWaitingCallListCallBarView::render(const VoIPState &state)
{
    // Kept for the sheet, which is rebuilt by a timer and on opening, outside this method.
    m_state = state;
    // With no calls left the sheet would have no rows, so it is closed. state.calls has to be a
    // valid pointer even when there are no calls.
    if (state.calls->isEmpty() && m_sheet)
        closeSheet();
    const CallBarRows rows = callBarRows(state, m_showActiveCallBar);
    renderActive(state);
    // Two conditions must hold: the row rules allow the bar, and the call has a kind that can be
    // drawn. Without the second, an emptied bar could remain visible.
    m_active->setVisible(rows.activeBar && activeBarKind(state.activeCall.get()) != ActiveBarKind::none);
    renderRinging(state);
    // Looks at the same first entry that renderRinging() draws, so visibility and content agree.
    // An empty map must be tested first, as front() needs an entry.
    m_ringing->setVisible(rows.ringingBar
        && ringingBarShown(
            state.callingCalls->isEmpty() ? nullptr : state.callingCalls->entries().front().second.get()));
    m_waitingText->setText(translate("%n calls waiting", rows.waitingCount));
    m_waiting->setVisible(rows.waitingBar);
    // The held row is rebuilt only when it will be shown; otherwise its old content stays in
    // place, hidden.
    if (rows.heldRow)
        renderHeld(state);
    m_held->setVisible(rows.heldRow);
}

void CoreWaitingCallListCallBarView::renderActive(const VoIPState &state)
{
    // Cleared before the kind is tested, so a finished call leaves no old name or button behind.
    clearLayout(m_active);
    const ExtendedCall *call = state.activeCall.get();
    const ActiveBarKind kind = activeBarKind(call);
    if (kind == ActiveBarKind::none)
        return;
    fillBackground(m_active, AppColors::callConnected);
    auto *row = new QHBoxLayout(m_active);
    row->setContentsMargins(15, 5, 15, 5);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    auto *name
        = colouredLabel(nameOf(*call, m_links), getFontSizeLarge(), Qt::white, m_active, QStringLiteral("activeName"));
    name->setMaximumWidth(int(displayWidth() * 0.6));
    left->addWidget(name);
    // The duration is shown only for a call in progress; the other drawn kinds show the calling
    // text.
    const QString second
        = kind == ActiveBarKind::progress ? call->duration() : translate("Calling") + QStringLiteral("...");
    left->addWidget(colouredLabel(second, getFontSizeMedium(), Qt::white, m_active, QStringLiteral("activeTime")));
    if (call->extendedType == ExtendedCallTypes::deepLinkSpy)
        left->addWidget(colouredLabel(QStringLiteral("Spy call"), getFontSizeSmall(), Qt::white, m_active));
    row->addLayout(left);
    row->addStretch();
    const QString id = call->id;
    const auto send = m_links.send;
    auto *end = fitted(new PutDownPhone(
        [send, id] {
            if (send)
                send(EndCallControlVoIPEvent { id, false });
        },
        5, m_active));
    end->setObjectName(QStringLiteral("activeEnd"));
    row->addWidget(end);
    static_cast<TapBar *>(m_active)->onTap = [this] {
        // The screen is opened only when the navigator has nothing to pop. Without that hook it
        // counts as having nothing. The empty string means no number is passed on.
        if (m_links.openCallScreen && !(m_links.navigatorCanPop && m_links.navigatorCanPop()))
            m_links.openCallScreen(QString());
    };
}

void CoreWaitingCallListCallBarView::renderRinging(const VoIPState &state)
{
    clearLayout(m_ringing);
    if (state.callingCalls->isEmpty())
        return;
    // Only the first calling call gets a bar. Further ones are not drawn here, and the next one
    // takes its place when the first leaves the map.
    const ExtendedCallPtr call = state.callingCalls->entries().front().second;
    if (!ringingBarShown(call.get()))
        return;
    const bool incoming = call->isIncomingType();
    fillBackground(m_ringing, incoming ? AppColors::callIncoming : AppColors::callConnected);
    auto *row = new QHBoxLayout(m_ringing);
    row->setContentsMargins(15, 5, 15, 5);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    auto *name = colouredLabel(
        nameOf(*call, m_links), getFontSizeLarge(), Qt::white, m_ringing, QStringLiteral("ringingName"));
    name->setMaximumWidth(int(displayWidth() * 0.6));
    left->addWidget(name);
    const QString status
        = incoming ? ellipsis(translate("Incoming call"), getEllipsisCallStatusLength()) : translate("Calling");
    left->addWidget(colouredLabel(status + QStringLiteral(" ") + call->duration(), getFontSizeMedium(), Qt::white,
        m_ringing, QStringLiteral("ringingStatus")));
    row->addLayout(left);
    row->addStretch();
    const QString id = call->id;
    const QString number = call->number;
    const auto send = m_links.send;
    auto canPop = m_links.navigatorCanPop;
    auto open = m_links.openCallScreen;
    if (incoming) {
        // Only an incoming call can be accepted, so an outgoing one gets just the red button. Here
        // the call is made active before it is accepted; the button in CoreCallRowView accepts
        // first.
        auto *accept = fitted(new PickUpPhone(
            [send, id, number, canPop, open] {
                if (send) {
                    send(ChangeActiveControlVoipEvent { id, true });
                    send(AcceptCallControlVoIPEvent { id, true });
                }
                if (open && !(canPop && canPop()))
                    open(number);
            },
            5, m_ringing));
        accept->setObjectName(QStringLiteral("ringingAccept"));
        row->addWidget(accept);
    }
    auto *decline = fitted(new PutDownPhone(
        [send, id] {
            // A call that is still ringing is declined, whereas the buttons on the active bar and
            // in the rows send an end event.
            if (send)
                send(DeclineCallControlVoIPEvent { id });
        },
        0, m_ringing));
    decline->setObjectName(QStringLiteral("ringingDecline"));
    row->addWidget(decline);
    // A tap beside the buttons makes the call active and may open its screen, but it does not
    // answer it.
    static_cast<TapBar *>(m_ringing)->onTap = [send, id, number, canPop, open] {
        if (send)
            send(ChangeActiveControlVoipEvent { id, true });
        if (open && !(canPop && canPop()))
            open(number);
    };
}

void CoreWaitingCallListCallBarView::renderHeld(const VoIPState &state)
{
    clearLayout(m_held);
    const CallMap held = state.getWaitingCallsWithoutActive();
    if (held.isEmpty())
        return;
    auto *column = new QVBoxLayout(m_held);
    column->setContentsMargins(0, 0, 0, 0);
    // Only the first held call is drawn, as the row has room for one.
    const ExtendedCallPtr call = held.entries().front().second;
    const QString id = call->id;
    auto heldNow = std::make_shared<CallMap>(held);
    // The empty argument is closeOwnSheet: this row sits in the bar, so accepting from it has no
    // sheet of its own to close.
    column->addWidget(new CoreCallRowView(
        state, call, m_links, [this, id] { tapRow(id); }, [heldNow, id] { return heldNow->contains(id); }, {}, m_held));
}

void CoreWaitingCallListCallBarView::openWaitingSheet()
{
    // A second tap while the sheet is open does nothing, so there is one sheet and one running
    // timer.
    if (m_sheet)
        return;
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("waitingCallsSheet"));
    fillBackground(sheet, AppColors::white);
    m_sheetRows = new QVBoxLayout(sheet);
    m_sheetRows->setContentsMargins(0, 10, 0, 10);
    m_sheet = sheet;
    // The sheet can also be destroyed from outside this class. The timer must stop then, and
    // m_sheetRows must be cleared because the layout is deleted with the sheet.
    connect(sheet, &QObject::destroyed, this, [this] {
        m_sheetTimer.stop();
        m_sheetRows = nullptr;
    });
    // Filled before it is handed to showSheet, so it appears with its rows and not empty until the
    // first timer tick.
    renderSheet();
    m_sheetTimer.start();
    if (m_links.showSheet)
        m_links.showSheet(sheet);
}

void CoreWaitingCallListCallBarView::renderSheet()
{
    if (!m_sheet || !m_sheetRows)
        return;
    // takeAt() hands over the layout item but not its widget, so both are released separately: the
    // item at once, the row later because it may still be handling a click.
    while (QLayoutItem *item = m_sheetRows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Each row keeps this map for its stillListed check, so the check asks the list the row was
    // built from, even after render() has stored a new state.
    const CallMapPtr calls = m_state.calls;
    for (const auto &entry : calls->entries()) {
        const QString id = entry.first;
        m_sheetRows->addWidget(new CoreCallRowView(
            m_state, entry.second, m_links, [this, id] { tapRow(id); }, [calls, id] { return calls->contains(id); },
            [self = QPointer<CoreWaitingCallListCallBarView>(this)] {
                // Closing is put off to the next turn of the event loop, because the accept
                // handler is still running inside a row of this sheet. The guarded pointer covers
                // the view being deleted in the meantime.
                if (self)
                    QTimer::singleShot(0, self, [self] { self->closeSheet(); });
            },
            m_sheet));
    }
}

void CoreWaitingCallListCallBarView::closeSheet()
{
    m_sheetTimer.stop();
    if (!m_sheet)
        return;
    // The members are cleared before the hook is called, so if the hook leads back here, the
    // second call finds no sheet and returns.
    QWidget *sheet = m_sheet;
    m_sheet = nullptr;
    m_sheetRows = nullptr;
    // The hook takes over removing the sheet. Without it the sheet is deleted here, later rather
    // than at once, since the call may come from one of its own rows.
    if (m_links.closeSheet)
        m_links.closeSheet(sheet);
    else
        sheet->deleteLater();
}

void CoreWaitingCallListCallBarView::tapRow(const QString &id)
{
    if (m_sheet)
        closeSheet();
    // Only stored here. The event that makes the call active is sent when the debounce timer
    // fires, while the call screen below opens without that delay.
    m_pendingRow = id;
    m_debounce.start();
    if (m_links.openCallScreen && (!m_links.currentPageName || m_links.currentPageName() != QStringLiteral("CallView")))
        m_links.openCallScreen(QString());
}

QStringList CoreWaitingCallListCallBarView::shownTexts() const
{
    QStringList out;
    // Follows the on-screen order from top to bottom. Hidden rows add nothing, so texts left in
    // them from an earlier render do not appear.
    for (const QWidget *row : { m_active, m_ringing, m_waiting, m_held })
        out << labelTexts(row);
    return out;
}

} // namespace telvana
