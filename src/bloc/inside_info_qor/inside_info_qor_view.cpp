/*
 * Draws the web visitor history card of one client and tells the state object which event should
 * follow each draw. A state reaches render(), a free function turns it and the card's visitor id
 * into a page to show plus an event to add, and a stacked layout switches to that page. For a
 * loaded state the panels are deleted and built anew from small widget helpers, so no widget
 * inside them outlives the next loaded draw. build() has to run before the first render(), and the
 * event leaves last, when the card already holds the new state.
 */
#include "bloc/inside_info_qor/inside_info_qor_view.h"

#include "app/app_logs.h"
#include "bloc/inside_info_qor/inside_info_qor_bloc.h"
#include "services/helpers/date_time_helper.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/buttons/round_icon_button.h"
#include "ui/elements/list_separator.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"
#include "ui/url_opener.h"
#include "ui/widgets/expandable_tile.h"
#include "ui/widgets/loading_view.h"
#include "ui/widgets/no_data_view.h"
#include "ui/widgets/two_columns.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

constexpr int kTitleLength = 40;
constexpr int kUserInfoTop = 10;
constexpr int kUserInfoBottom = 20;
constexpr int kCallsBottom = 10;
constexpr int kBoxPadding = 16;
constexpr int kBoxRadius = 10;
constexpr int kBoxBottom = 30;
constexpr int kPillRadius = 12;
constexpr int kPillPaddingH = 10;
constexpr int kPillPaddingV = 5;
constexpr int kOsSpacing = 8;
constexpr int kPanelSpacing = 30;
constexpr int kEventsSpacing = 20;
constexpr int kEventSpacing = 10;
constexpr int kPageLinkSize = 14;
// Stretch factors, not pixels: a top-page row with 550 px to share gives about 400 to the title
// side and 150 to the counts.
constexpr int kTopLeftStretch = 8;
constexpr int kTopRightStretch = 3;
constexpr int kOpenButton = 32;
constexpr int kOpenIcon = 18;

const QString kHttps = QStringLiteral("https://");

// The factor 160 divides the colour's brightness by 1.6, so a brightness of 240 becomes 150.
QColor darkGreen()
{
    return QColor::fromRgba(AppColors::primary).darker(160);
}

// Word wrap lets a long city, title or phone number grow downwards instead of widening the whole
// card.
QLabel *label(const QString &text, const TextStyle &style, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    style.applyTo(l);
    l->setWordWrap(true);
    return l;
}

TextStyle styleOf(double size, int weight = 400, QColor color = AppColors::black85())
{
    return TextStyle { color, size, weight };
}

// A box with a coloured background and border, drawn by its style sheet.
QFrame *box(const QString &name, const QColor &background, const QColor &border, int radius, int padding)
{
    auto *frame = new QFrame;
    // The name ties the style rule to this one frame. A bare QFrame rule would also match the
    // labels inside, because QLabel derives from QFrame, and each would get its own border.
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    // HexArgb writes the alpha channel too, so a translucent border such as black12 stays
    // translucent. The first arg call fills %1 to %3 with strings and the second puts the radius
    // in %4.
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(name, background.name(QColor::HexArgb), border.name(QColor::HexArgb))
            .arg(radius));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(padding, padding, padding, padding);
    return frame;
}

// Without a parent the caller has to add the result to a layout that sits on a widget, which then
// takes ownership. Margins start at zero, so any gap around the column is set by the caller.
QWidget *column(QWidget *parent = nullptr, int spacing = 0)
{
    auto *w = new QWidget(parent);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return w;
}

// The day is that of the local time zone: a visit at 23:30 UTC shows the next day on a machine at
// UTC+2.
QString dayDate(qint64 seconds)
{
    return DateTimeHelper::formatDay(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime());
}

// Hands the picture back so that it can be made, given its tip and added to a layout in one
// expression.
SvgPicture *withTooltip(SvgPicture *picture, const QString &tip)
{
    picture->setToolTip(tip);
    return picture;
}

// The city takes all the spare width, which keeps the flag at its left edge in the card's header
// and in each visit's row.
QWidget *userGeo(const QString &countryIso, const QString &city)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(AppIcons::flag(countryIso));
    layout->addWidget(label(city, styleOf(styles::getFontSizeLarge())), 1);
    return row;
}

// Layout spacing is zero so that the gaps between the icons are exactly kOsSpacing. The browser
// and system tips show the received names, while the device tip is translated.
QWidget *platformInfo(const QString &browser, const QString &os, const QString &device)
{
    const double size = styles::getFontSizeLarge();
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(withTooltip(AppIcons::browser(browser, size), browser));
    layout->addSpacing(kOsSpacing);
    layout->addWidget(withTooltip(AppIcons::os(os, size), os));
    layout->addSpacing(kOsSpacing);
    layout->addWidget(withTooltip(AppIcons::device(device, size), translate(device)));
    return row;
}

// Serves both the card's own panel and every visit in the list, so several widgets named
// "sessionInfo" can exist in one card. The caller decides what `visits` counts: visits in the
// period for the panel, events for a single visit.
QWidget *sessionInfo(qint64 visits, const QString &term, const QString &referral, const QString &campaign,
    const QString &source, const QString &medium)
{
    auto *info = new TwoColumns({ { QStringLiteral("Visits"), visits }, { QStringLiteral("Term"), term },
                                    { QStringLiteral("Referrer"), referral } },
        { { QStringLiteral("Campaign"), campaign }, { QStringLiteral("Source"), source },
            { QStringLiteral("Medium"), medium } });
    info->setObjectName(QStringLiteral("sessionInfo"));
    return info;
}

// These become the object names of the panels in showLoaded. The switch has no default, so a
// compiler can warn when a new panel lacks a name.
QString panelName(InsideInfoQORPanel panel)
{
    switch (panel) {
    case InsideInfoQORPanel::noData:
        return QStringLiteral("noData");
    case InsideInfoQORPanel::userInfo:
        return QStringLiteral("userInfo");
    case InsideInfoQORPanel::callsInfo:
        return QStringLiteral("callsInfo");
    case InsideInfoQORPanel::currentPage:
        return QStringLiteral("currentPage");
    case InsideInfoQORPanel::sessionInfo:
        return QStringLiteral("sessionInfo");
    case InsideInfoQORPanel::topVisitedPages:
        return QStringLiteral("topVisitedPages");
    case InsideInfoQORPanel::allSessions:
        return QStringLiteral("allSessions");
    }
    return {};
}

} // namespace

// Depends on its two arguments alone and touches no widget, so each rule can be checked without a
// card. The order of the tests is free, as a state holds one alternative at a time.
InsideInfoQORDecision insideInfoQORDecision(const InsideInfoQORState &state, const QString &googleClientId)
{
    using S = InsideInfoQORShown;
    using A = InsideInfoQORAsk;
    if (std::holds_alternative<InsideInfoQORLoadingState>(state))
        return { S::loading, A::nothing };
    // With no visitor id there is nothing to fetch, so the placeholder is final. With an id the
    // card stays blank while the request goes out.
    if (std::holds_alternative<InsideInfoQOREmptyState>(state))
        return googleClientId.isEmpty() ? InsideInfoQORDecision { S::noData, A::nothing }
                                        : InsideInfoQORDecision { S::emptyBox, A::request };
    // The state object may hold the history of another visitor. A card for "B" that meets the
    // history of "A" shows a blank page and requests "B"; a card without an id asks for the empty
    // state instead, so foreign data is not drawn in either case.
    if (const auto *loaded = std::get_if<InsideInfoQORLoadedState>(&state)) {
        if (loaded->clientId == googleClientId)
            return { S::loaded, A::nothing };
        return { S::emptyBox, googleClientId.isEmpty() ? A::setEmpty : A::request };
    }
    // Only the error state gets here. It asks for nothing, so a failed fetch does not start
    // another one from the draw.
    return { S::noData, A::nothing };
}

// The two phrases are translated apart because each has its own count to pick a plural form by.
// With 3 calls and " 30 " the counts are 3 and 30; with "month" the conversion fails and the
// second count is 0.
QString insideInfoQORCallsLine(qint64 calls, const QString &periodInDays)
{
    bool isNumber = false;
    const qint64 days = periodInDays.trimmed().toLongLong(&isNumber);
    return translate("%n calls", calls) + QLatin1Char(' ') + translate("for %n days", isNumber ? days : 0);
}

// Without visits the result is nullopt, which currentPage draws as its "not available" text. The
// check has to come first, since first() may not be called on an empty list.
std::optional<SessionData> insideInfoQORCurrentPage(const InsideInfo &info)
{
    if (info.allSessions.isEmpty())
        return std::nullopt;
    return info.allSessions.first().getSessionDataByType();
}

// A call with a duration of 75 gives 75; a page view with a time of -1 gives 0, whatever its
// duration holds.
qint64 insideInfoQOREventSeconds(const SessionData &event)
{
    const qint64 value = event.type == u"pageview" ? event.time : event.duration;
    return std::max<qint64>(value, 0);
}

// Expects seconds, not milliseconds, and shows them in the local time zone.
QString insideInfoQOREventDate(qint64 secondsSinceEpoch)
{
    return DateTimeHelper::formatDayTimeSeconds(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toLocalTime());
}

// Used for the current page and for the page views of a visit; the top pages list shows its titles
// whole.
QString insideInfoQORPageTitle(const QString &title)
{
    return StrHelper::ellipsis(kTitleLength, title);
}

// build() comes first because follow() draws at once and needs the stacked pages to exist.
InsideInfoQORView::InsideInfoQORView(InsideInfoQORBloc &bloc, QString googleClientId, QWidget *parent)
    : QWidget(parent)
    , m_googleClientId(std::move(googleClientId))
{
    build();
    follow(bloc);
}

// The pointer must not be null, as it is dereferenced here. From follow() on, the card works the
// same as with a state object it does not own.
InsideInfoQORView::InsideInfoQORView(std::unique_ptr<InsideInfoQORBloc> bloc, QString googleClientId, QWidget *parent)
    : QWidget(parent)
    , m_googleClientId(std::move(googleClientId))
    , m_owned(std::move(bloc))
{
    build();
    follow(*m_owned);
}

// Nothing is drawn here: the blank page stays, and no event is sent, until the caller hands a
// state to render().
InsideInfoQORView::InsideInfoQORView(EventSink send, QString googleClientId, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_googleClientId(std::move(googleClientId))
{
    build();
}

// Only the owning constructor fills m_owned, so a state object passed by reference is left to its
// owner. The destructor is defined here because the header only forward-declares the type that the
// unique_ptr holds.
InsideInfoQORView::~InsideInfoQORView()
{
    // Closing removes the card's server-event and connectivity listeners.
    if (m_owned)
        closeAndDestroy(std::move(m_owned));
}

void InsideInfoQORView::follow(InsideInfoQORBloc &bloc)
{
    // The sink keeps a guarded pointer, since a state object owned elsewhere can be closed or
    // deleted before the card. Events sent after that are dropped.
    QPointer<InsideInfoQORBloc> target(&bloc);
    m_send = [target](const InsideInfoQOREvent &event) {
        if (target && !target->isClosed())
            target->add(event);
    };
    // Subscribing precedes the first draw because that draw can add an event, and a state emitted
    // in direct answer would otherwise be missed.
    bloc.subscribe(this, [this](const InsideInfoQORState &state) { render(state); });
    // The first draw asks for the history.
    render(bloc.state());
}

// Takes effect at the next loaded draw and does not redraw by itself. The two constructors that
// follow a state object have already drawn once by the time this can be called.
void InsideInfoQORView::setClock(Clock now)
{
    m_now = std::move(now);
}

// Creates the four pages once; later draws only switch between them, and only the loaded page has
// its content replaced.
void InsideInfoQORView::build()
{
    setObjectName(QStringLiteral("InsideInfoQORView"));
    m_stack = new QStackedLayout(this);
    m_empty = new QWidget(this);
    m_stack->addWidget(m_empty);
    m_loading = new LoadingView(this);
    m_stack->addWidget(m_loading);
    m_noData = new NoDataView(translate("No vistrel info"), this);
    m_noData->setObjectName(QStringLiteral("noData"));
    m_stack->addWidget(m_noData);
    m_loaded = new QWidget(this);
    m_panels = new QVBoxLayout(m_loaded);
    m_panels->setContentsMargins(0, 0, 0, 0);
    // Zero spacing leaves the gaps to the panels' own margins, so a panel that is switched off
    // leaves no gap behind.
    m_panels->setSpacing(0);
    m_stack->addWidget(m_loaded);
    // Matches the initial value of m_shown, so shown() is right even before the first render().
    m_stack->setCurrentWidget(m_empty);
}

void InsideInfoQORView::render(const InsideInfoQORState &state)
{
    // An equal state is skipped, which keeps opened visits open and does not repeat an alert. A
    // live fetch with the same history still draws, because its receivedAt differs.
    if (m_current && *m_current == state)
        return;
    m_previous = m_current;
    // Stored before anything is drawn or sent: a render() nested inside the send at the end then
    // compares its state with this one, not with the one before.
    m_current = state;
    log.d(this, QStringLiteral("build current: %1 clientId: %2").arg(state.index()).arg(m_googleClientId));

    // Holds at most one event per draw. The alert's event cannot be overwritten below, because the
    // decision for an error state asks for nothing.
    std::optional<InsideInfoQOREvent> toSend;
    if (const auto *error = std::get_if<InsideInfoQORErrorState>(&state); error && error->showMessage) {
        const QString message = error->message;
        QPointer<InsideInfoQORView> self(this);
        // The alert waits for the event loop, so it does not open in the middle of this draw. By
        // then the state and even the card may be gone, hence the copied message and the guarded
        // pointer.
        QTimer::singleShot(0, this, [self, message] {
            if (self)
                SnackBarAlert::show(self, message);
        });
        toSend = InsideInfoQORShowErrorMessageEvent { message };
    }

    const InsideInfoQORDecision decision = insideInfoQORDecision(state, m_googleClientId);
    // Set before the page is switched and the event sent, so a nested draw leaves its own, newer
    // value in place.
    m_shown = decision.shown;
    switch (decision.shown) {
    case InsideInfoQORShown::loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case InsideInfoQORShown::emptyBox:
        m_stack->setCurrentWidget(m_empty);
        break;
    case InsideInfoQORShown::noData:
        m_stack->setCurrentWidget(m_noData);
        break;
    case InsideInfoQORShown::loaded:
        showLoaded(std::get<InsideInfoQORLoadedState>(state));
        break;
    }
    if (decision.ask == InsideInfoQORAsk::request)
        toSend = InsideInfoQORRequestEvent { m_googleClientId };
    else if (decision.ask == InsideInfoQORAsk::setEmpty)
        toSend = InsideInfoQORSetEmptyStateEvent {};
    // Sent after drawing: the state object may answer at once, drawing again.
    if (toSend && m_send)
        m_send(*toSend);
}

// Rebuilds every panel rather than updating them, so the visits a user had opened are built again
// from their initial state.
void InsideInfoQORView::showLoaded(const InsideInfoQORLoadedState &state)
{
    log.d(this, QStringLiteral("_buildLoadedState state: clientId: %1 live: %2").arg(state.clientId).arg(state.isLive));
    // takeAt hands over the layout item but not its widget, so both are deleted here. The closing
    // stretch has no widget and deleting null does nothing; taking it out as well keeps stretches
    // from piling up over repeated draws.
    while (QLayoutItem *item = m_panels->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (InsideInfoQORPanel which : insideInfoQORPanels(state)) {
        QWidget *w = panel(which, state);
        w->setObjectName(panelName(which));
        m_panels->addWidget(w);
    }
    // Takes the spare height, so a card with few panels keeps them at the top instead of spreading
    // them out.
    m_panels->addStretch(1);
    m_stack->setCurrentWidget(m_loaded);
}

// The widget comes back without a parent; showLoaded adds it to the panels' layout, which gives it
// one.
QWidget *InsideInfoQORView::panel(InsideInfoQORPanel which, const InsideInfoQORLoadedState &state)
{
    const InsideInfo &info = state.insideInfo;
    switch (which) {
    case InsideInfoQORPanel::noData:
        return new NoDataView(translate("No vistrel info"));
    case InsideInfoQORPanel::userInfo: {
        QWidget *w = userInfo(info.countryIso, info.city, info.browser, info.operatingSystem, info.device);
        w->setContentsMargins(0, kUserInfoTop, 0, kUserInfoBottom);
        return w;
    }
    case InsideInfoQORPanel::callsInfo: {
        QLabel *l = label(insideInfoQORCallsLine(info.forPeriodCalls, state.vistrelSettings.periodInDays),
            styleOf(styles::getFontSizeLarge()));
        l->setContentsMargins(0, 0, 0, kCallsBottom);
        return l;
    }
    case InsideInfoQORPanel::currentPage:
        return currentPage(info, state.isLive);
    case InsideInfoQORPanel::sessionInfo:
        return sessionInfo(info.sessionsForPeriod, info.term, info.referral, info.campaign, info.source, info.medium);
    case InsideInfoQORPanel::topVisitedPages:
        return topVisitedPages(info);
    case InsideInfoQORPanel::allSessions:
        return allSessions(info);
    }
    // Reached only by a value outside the enum. The caller uses the result unchecked, so it must
    // not be null.
    return new QWidget;
}

// The place takes the spare width and the icons keep their own, pressed to the right edge.
QWidget *InsideInfoQORView::userInfo(
    const QString &countryIso, const QString &city, const QString &browser, const QString &os, const QString &device)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(userGeo(countryIso, city), 1);
    layout->addWidget(platformInfo(browser, os, device), 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

// The box has three looks: pale green with a short text when there is no page, green with white
// ink while the visitor is live, and white with a thin border and black ink otherwise. A missing
// page wins over the live flag.
QWidget *InsideInfoQORView::currentPage(const InsideInfo &info, bool isLive)
{
    auto *outer = column();
    const std::optional<SessionData> page = insideInfoQORCurrentPage(info);
    QFrame *frame = nullptr;
    if (!page) {
        frame = box(QStringLiteral("lastPageBox"), QColor::fromRgba(AppColors::lightGreen),
            QColor::fromRgba(AppColors::lightGreen), kBoxRadius, kBoxPadding);
        frame->layout()->addWidget(label(translate("Last page not available"), styleOf(styles::getFontSizeMedium())));
    } else {
        const QColor ink = isLive ? QColor::fromRgba(AppColors::white) : QColor(Qt::black);
        frame = isLive ? box(QStringLiteral("lastPageBox"), QColor::fromRgba(AppColors::primary),
                    QColor::fromRgba(AppColors::primary), kBoxRadius, kBoxPadding)
                       : box(QStringLiteral("lastPageBox"), QColor::fromRgba(AppColors::white), AppColors::black12(),
                           kBoxRadius, kBoxPadding);
        auto *top = new QWidget;
        auto *topLayout = new QHBoxLayout(top);
        topLayout->setContentsMargins(0, 0, 0, 0);
        // Only the visible title is cut; the link keeps the full path.
        auto *link = new HyperlinkButton(
            insideInfoQORPageTitle(page->title), kHttps + page->path, ink, styles::getFontSizeLarge());
        link->setObjectName(QStringLiteral("currentPageLink"));
        topLayout->addWidget(link, 1);
        topLayout->addWidget(AppIcons::kitIcon(QStringLiteral("eye"), styles::getFontSizeLarge(), ink));
        frame->layout()->addWidget(top);

        auto *bottom = new QWidget;
        auto *bottomLayout = new QHBoxLayout(bottom);
        bottomLayout->setContentsMargins(0, 0, 0, 0);
        if (isLive) {
            auto *pill = new QLabel(translate("Now").toUpper());
            pill->setObjectName(QStringLiteral("nowPill"));
            pill->setAttribute(Qt::WA_StyledBackground);
            // The style sheet's padding takes the vertical value first, so %4 and %5 give 5px
            // above and below and 10px at the sides.
            pill->setStyleSheet(QStringLiteral("QLabel#nowPill { background-color: %1; color: %2; border-radius: %3px; "
                                               "padding: %4px %5px; }")
                                    .arg(QColor::fromRgba(AppColors::hangUpRed).name(QColor::HexArgb),
                                        QColor::fromRgba(AppColors::white).name(QColor::HexArgb))
                                    .arg(kPillRadius)
                                    .arg(kPillPaddingV)
                                    .arg(kPillPaddingH));
            pill->setFont(styleOf(styles::getFontSizeSmall(), 600).font());
            bottomLayout->addWidget(pill, 0, Qt::AlignLeft);
        } else {
            // The text is worked out once per draw. No timer here refreshes it, so it ages until
            // the next loaded state is drawn.
            const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
            QLabel *when = label(page->whenSessionStarted(now), styleOf(styles::getFontSizeSmall(), 600, ink));
            when->setObjectName(QStringLiteral("startedAgo"));
            bottomLayout->addWidget(when);
        }
        // Pushes the time spent on the page to the right edge, opposite the pill or the start
        // text.
        bottomLayout->addStretch(1);
        bottomLayout->addWidget(label(
            TransformerHelper::prettyDurationTransformer(page->time), styleOf(styles::getFontSizeMedium(), 400, ink)));
        frame->layout()->addWidget(bottom);
    }
    outer->layout()->addWidget(frame);
    // The bottom gap belongs to the outer column; set on the frame, it would be painted as part of
    // the coloured box.
    outer->setContentsMargins(0, 0, 0, kBoxBottom);
    return outer;
}

// Makes a new box for each call, since a widget can sit in only one parent and both lists may be
// empty in the same card.
QWidget *InsideInfoQORView::noDataBox()
{
    QFrame *frame = box(QStringLiteral("noPeriodData"), QColor::fromRgba(AppColors::paleCard),
        QColor::fromRgba(AppColors::paleCard), kBoxRadius, kBoxPadding);
    frame->layout()->addWidget(
        label(translate("No data found for selected period"), styleOf(styles::getFontSizeMedium())));
    return frame;
}

// Rows follow the received list in its order and number; nothing is sorted or cut here. An empty
// list still shows the heading, with the "no data" box below it.
QWidget *InsideInfoQORView::topVisitedPages(const InsideInfo &info)
{
    auto *panel = column();
    panel->setContentsMargins(0, kPanelSpacing, 0, kPanelSpacing);
    panel->layout()->addWidget(label(translate("Top 5 visited pages"), styleOf(styles::getFontSizeExtraLarge(), 600)));
    if (info.topPageviews.isEmpty()) {
        panel->layout()->addWidget(noDataBox());
        return panel;
    }
    for (qsizetype i = 0; i < info.topPageviews.size(); ++i) {
        const PageView &page = info.topPageviews[i];
        // Lines go between rows only: three pages get two.
        if (i > 0)
            panel->layout()->addWidget(new ListSeparator);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("topPage"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, kEventSpacing, 0, kEventSpacing);
        auto *left = column();
        auto *link
            = new HyperlinkButton(page.title, kHttps + page.path, QColor::fromRgba(AppColors::primary), kPageLinkSize);
        left->layout()->addWidget(link);
        left->layout()->addWidget(
            label(dayDate(page.lastIner), styleOf(styles::getFontSizeSmall(), 400, AppColors::black60())));
        layout->addWidget(left, kTopLeftStretch);
        auto *right = column();
        auto *views = new QWidget;
        auto *viewsLayout = new QHBoxLayout(views);
        viewsLayout->setContentsMargins(0, 0, 0, 0);
        viewsLayout->addStretch(1);
        viewsLayout->addWidget(
            AppIcons::kitIcon(QStringLiteral("eye"), styles::getFontSizeMedium(), AppColors::black60()));
        viewsLayout->addWidget(label(QString::number(page.count), styleOf(styles::getFontSizeMedium())));
        right->layout()->addWidget(views);
        QLabel *time
            = label(TransformerHelper::prettyDurationTransformer(page.time), styleOf(styles::getFontSizeSmall()));
        time->setAlignment(Qt::AlignRight);
        right->layout()->addWidget(time);
        layout->addWidget(right, kTopRightStretch);
        panel->layout()->addWidget(row);
    }
    return panel;
}

// One expandable tile per visit, in the received order: the head shows day, place and platform,
// the body the visit's source details and its events.
QWidget *InsideInfoQORView::allSessions(const InsideInfo &info)
{
    auto *panel = column();
    panel->setContentsMargins(0, 0, 0, kPanelSpacing);
    panel->layout()->addWidget(label(translate("All sessions"), styleOf(styles::getFontSizeExtraLarge(), 600)));
    if (info.allSessions.isEmpty()) {
        panel->layout()->addWidget(noDataBox());
        return panel;
    }
    for (const Session &session : info.allSessions) {
        const SummarySession &summary = session.summarySession;
        auto *head = new QWidget;
        auto *headLayout = new QHBoxLayout(head);
        headLayout->setContentsMargins(0, 0, 0, 0);
        // The stretches 4, 5 and 3 make twelve parts: 600 px of shared width is split into about
        // 200, 250 and 150.
        headLayout->addWidget(label(dayDate(summary.dateOfSession), styleOf(styles::getFontSizeMedium())), 4);
        headLayout->addWidget(userGeo(summary.countryIso, summary.city), 5);
        headLayout->addWidget(platformInfo(summary.browser, summary.operatingSystem, summary.device), 3);

        auto *body = column();
        const UTMSession &utm = session.utmSession;
        // Here the "Visits" figure is the number of events in this visit, so a visit with four
        // events shows 4.
        body->layout()->addWidget(
            sessionInfo(session.sessionData.size(), utm.term, utm.referral, utm.campaign, utm.source, utm.medium));
        QWidget *events = sessionsList(session.sessionData);
        events->setContentsMargins(0, kEventsSpacing, 0, kEventsSpacing);
        body->layout()->addWidget(events);

        // The tile's callback needs the tile, which does not exist until its constructor returns.
        // The callback therefore captures an empty shared holder that is filled just after; the
        // guarded pointer inside turns null when the tile is deleted and owns nothing, so no
        // ownership cycle arises.
        auto holder = std::make_shared<QPointer<SliverExpandableTile>>();
        auto *tile = new SliverExpandableTile(nullptr, nullptr, head, nullptr, body, false, [holder] {
            if (*holder)
                (*holder)->setExpanded(!(*holder)->isExpanded());
        });
        *holder = tile;
        tile->setObjectName(QStringLiteral("session"));
        panel->layout()->addWidget(tile);
    }
    return panel;
}

// Every event gets a line with its date and duration. Calls and page views add a second part; an
// event of another type shows the first line alone.
QWidget *InsideInfoQORView::sessionsList(const QList<SessionData> &events)
{
    auto *list = column();
    for (const SessionData &event : events) {
        auto *block = column(nullptr, kEventSpacing / 2);
        block->setObjectName(QStringLiteral("sessionEvent"));
        block->setContentsMargins(0, kEventSpacing, 0, kEventSpacing);
        auto *top = new QWidget;
        auto *topLayout = new QHBoxLayout(top);
        topLayout->setContentsMargins(0, 0, 0, 0);
        topLayout->addWidget(label(insideInfoQOREventDate(event.date), styleOf(styles::getFontSizeSmall())), 1);
        topLayout->addWidget(label(TransformerHelper::prettyDurationTransformer(insideInfoQOREventSeconds(event)),
            styleOf(styles::getFontSizeSmall())));
        block->layout()->addWidget(top);
        if (event.type == u"call") {
            auto *call = new QWidget;
            call->setObjectName(QStringLiteral("callEvent"));
            auto *callLayout = new QHBoxLayout(call);
            callLayout->setContentsMargins(0, 0, 0, 0);
            callLayout->addWidget(
                withTooltip(AppIcons::callStatus(event.status, styles::getSizeIconSize()), translate(event.status)));
            auto *lines = column();
            const TextStyle bold = styleOf(styles::getFontSizeMedium(), 600);
            const TextStyle plain = styleOf(styles::getFontSizeMedium());
            auto *from = new QWidget;
            auto *fromLayout = new QHBoxLayout(from);
            fromLayout->setContentsMargins(0, 0, 0, 0);
            fromLayout->addWidget(label(translate("from") + QLatin1Char(':'), bold));
            fromLayout->addWidget(label(event.caller, plain), 1);
            auto *to = new QWidget;
            auto *toLayout = new QHBoxLayout(to);
            toLayout->setContentsMargins(0, 0, 0, 0);
            toLayout->addWidget(label(translate("to:"), bold));
            toLayout->addWidget(label(event.callee, plain), 1);
            lines->layout()->addWidget(from);
            lines->layout()->addWidget(to);
            callLayout->addWidget(lines, 1);
            // The click comes long after this loop, when the state that holds the event may have
            // been replaced. The link is therefore copied, and the card is held by a guarded
            // pointer.
            QPointer<InsideInfoQORView> self(this);
            const QString link = event.link;
            auto *open = new RoundIconButton(
                [self, link] {
                    if (self)
                        UrlOpener::launch(self, link);
                },
                AppIcons::kitIconPath(QStringLiteral("arrow_forward")), QColor::fromRgba(AppColors::white),
                QColor::fromRgba(AppColors::primary), kOpenIcon, 0, kOpenButton, kOpenButton);
            open->setObjectName(QStringLiteral("openCall"));
            callLayout->addWidget(open);
            block->layout()->addWidget(call);
        } else if (event.type == u"pageview") {
            auto *link = new HyperlinkButton(
                insideInfoQORPageTitle(event.title), kHttps + event.path, darkGreen(), styles::getFontSizeMedium());
            link->setObjectName(QStringLiteral("pageviewLink"));
            block->layout()->addWidget(link);
        }
        list->layout()->addWidget(block);
        // Unlike the top pages, a line follows every event, the last one included.
        list->layout()->addWidget(new ListSeparator);
    }
    return list;
}

} // namespace telvana
