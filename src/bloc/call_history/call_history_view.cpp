/*
 * Draws the call history and sends the user's wishes back as events. CallHistoryView subscribes
 * its inner widget to the bloc, draws the current state and asks for a load. Each state goes
 * through render, which shows one of three stacked pages: loading, error or tabs. For a loaded
 * state showLoaded rebuilds just the tabs whose data changed, and buildList gives each tab an
 * empty page or a list with a row builder. The row menus get their contact actions from
 * callHistoryContactActions, whose saves lead to a new load.
 */
#include "bloc/call_history/call_history_view.h"

#include "app/app_logs.h"
#include "bloc/call_history/call_history_rules.h"
#include "bloc/contact_book/components/row_buttons/contact_row_buttons_widget.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "repositories/telephony_data_store_repository.h"
#include "services/localization.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/empty_page.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/expandable_list.h"
#include "ui/widgets/expandable_tile.h"
#include "ui/widgets/loading_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

const LogTag tag(QStringLiteral("CallHistoryView"));

// The page's own measures.
constexpr int kIconGap = 24;
constexpr double kTileRadius = 10;
constexpr int kListMargin = 6;
constexpr int kListMarginRight = 3;
constexpr double kLetterSpacing = 0.15;
constexpr int kTabPaddingV = 6;
constexpr int kTabPaddingH = 14;
constexpr int kTabMargin = 4;
constexpr int kTabRadius = 14;

QFont rowFont(double pixelSize)
{
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    return font;
}

// One line of a row, shortened with an ellipsis at the row's edge.
QLabel *rowLabel(const QString &text, const QString &name, double pixelSize, const QColor &color)
{
    auto *label = new ElidedLabel(text);
    label->setObjectName(name);
    label->setFont(rowFont(pixelSize));
    // HexArgb writes the alpha as well, so a translucent colour stays translucent in the style
    // sheet.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

// A label that gives up width to its neighbours on a narrow window.
QLabel *shrinkingLabel(QLabel *label)
{
    // Ignored makes the layout disregard the text's own width, and the explicit minimum of 1
    // replaces the minimum size hint. Without both, a long name could hold the row wider than the
    // window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    return label;
}

// A state without a store reads from one shared empty store. It is static because buildList keeps
// its address in the row builder, long after this call has returned.
const TelephonyDataStoreRepository &storeOf(const CallHistoryLoadedState &loaded)
{
    static const TelephonyDataStoreRepository empty;
    return loaded.telephonyData ? *loaded.telephonyData : empty;
}

} // namespace

// Drawing the same error twice in a row alerts once. A retry that fails with the same text alerts
// again, because the loading state drawn in between is the previous one by then.
bool callHistoryAlertDue(const std::optional<CallHistoryState> &previous, const CallHistoryState &next)
{
    return std::holds_alternative<CallHistoryErrorState>(next) && (!previous || *previous != next);
}

const char *callsListTitleKey(CallsListType type)
{
    return type == CallsListType::my ? "My calls" : "Missed calls";
}

const char *callsListEmptyKey(CallsListType type)
{
    return type == CallsListType::my
        ? "This call list is empty. Make or receive first call."
        : "There is no missed calls that require your attention. You\u2019re working great.";
}

// Builds the three pages up front and starts on the loading one. The error holder and the tab
// pages stay empty until render gets a state that fills them.
CallHistoryViewWidget::CallHistoryViewWidget(CallHistoryEventSink send, CallHistoryViewLinks links, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_links(std::move(links))
{
    setObjectName(QStringLiteral("CallHistoryViewWidget"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AppColors::white));
    setPalette(palette);

    m_stack = new QStackedLayout(this);
    m_loading = new LoadingView;
    m_loading->setObjectName(QStringLiteral("callHistoryLoading"));
    m_stack->addWidget(m_loading);

    m_errorHolder = new QWidget;
    m_errorHolder->setObjectName(QStringLiteral("callHistoryError"));
    auto *errorLayout = new QVBoxLayout(m_errorHolder);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_errorHolder);

    m_tabs = new QWidget;
    m_tabs->setObjectName(QStringLiteral("callHistoryTabs"));
    auto *column = new QVBoxLayout(m_tabs);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabBar = new QTabBar(m_tabs);
    m_tabBar->setObjectName(QStringLiteral("callHistoryTabBar"));
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(false);
    m_tabBar->setUsesScrollButtons(true);
    // The first arg call fills %1 and %2 together, and each later call fills the lowest number
    // left: font size %3, then %4 to %7. %4 stands twice, so 6 is both the vertical padding and
    // the vertical margin. Keep the order of the calls in step with the numbers.
    m_tabBar->setStyleSheet(
        QStringLiteral("QTabBar { background: transparent; }"
                       "QTabBar::tab { color: %1; background: transparent; padding: %4px %5px; margin: %4px %6px; "
                       "border-radius: %7px; font-size: %3px; }"
                       "QTabBar::tab:selected { color: white; background: %2; }")
            .arg(AppColors::black75().name(QColor::HexArgb), QColor::fromRgba(AppColors::primary).name())
            .arg(qRound(styles::getFontSizeMedium()))
            .arg(kTabPaddingV)
            .arg(kTabPaddingH)
            .arg(kTabMargin)
            .arg(kTabRadius));
    // The order of the tabs is fixed by the page indexes in showLoaded: 0 for my calls, 1 for
    // missed calls.
    m_tabBar->addTab(translate(callsListTitleKey(CallsListType::my)));
    m_tabBar->addTab(translate(callsListTitleKey(CallsListType::missed)));
    column->addWidget(m_tabBar, 0, Qt::AlignLeft);
    m_pages = new QStackedWidget(m_tabs);
    column->addWidget(m_pages, 1);
    // Tab and page share one index, so the bar drives the pages directly and no mapping is needed.
    connect(m_tabBar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    m_stack->addWidget(m_tabs);
    m_stack->setCurrentWidget(m_loading);
}

CallHistoryViewWidget::~CallHistoryViewWidget() = default;

// Takes the time from the links when they supply a clock, which lets a caller fix the moment that
// the call times are worked out from.
QDateTime CallHistoryViewWidget::now() const
{
    return m_links.now ? m_links.now() : QDateTime::currentDateTime();
}

QWidget *CallHistoryViewWidget::tabPage(CallsListType type) const
{
    return type == CallsListType::my ? m_myPage : m_missedPage;
}

// Gives null before the tab's first build and also when the tab shows the empty page, so callers
// must check the result.
SliverExpandableList *CallHistoryViewWidget::list(CallsListType type) const
{
    QWidget *page = tabPage(type);
    return page ? page->findChild<SliverExpandableList *>() : nullptr;
}

QWidget *CallHistoryViewWidget::currentView() const
{
    return m_stack->currentWidget();
}

// Moves the current state to previous before storing the new one, as callHistoryAlertDue compares
// the two. On the first draw previous has no value, so a page that opens on an error still alerts.
void CallHistoryViewWidget::render(const CallHistoryState &state)
{
    // The state drawn last is remembered next to the one drawn now.
    if (m_current)
        m_previous = m_current;
    m_current = state;
    if (std::holds_alternative<CallHistoryLoadingState>(state)) {
        m_stack->setCurrentWidget(m_loading);
    } else if (const auto *loaded = std::get_if<CallHistoryLoadedState>(&state)) {
        showLoaded(*loaded);
        m_stack->setCurrentWidget(m_tabs);
    } else if (const auto *error = std::get_if<CallHistoryErrorState>(&state)) {
        // The error page is made at the first failure and reused for later ones.
        if (!m_error) {
            // The page says the general text; the alert below carries the reason.
            m_error = new ErrorPage(QString(), [this] {
                if (m_send)
                    m_send(CallHistoryLoadEvent {});
            });
            // Adding it to the layout gives it the holder as parent, which then owns it.
            m_errorHolder->layout()->addWidget(m_error);
        }
        m_stack->setCurrentWidget(m_errorHolder);
        if (callHistoryAlertDue(m_previous, state)) {
            // A copy, because error points into the caller's state, which may be gone when the
            // timer fires.
            const QString message = error->message;
            QPointer<CallHistoryViewWidget> self(this);
            // After the frame, like every one-shot feedback of a drawn state.
            QTimer::singleShot(0, this, [self, message] {
                if (!self)
                    return;
                if (self->m_links.showAlert)
                    self->m_links.showAlert(self, message);
                else
                    SnackBarAlert::show(self, message);
            });
        }
    }
}

// Compares the new state with the one last shown and replaces only the tab that differs. If a
// refresh changes just the missed calls, the my-calls page stays the same widget and keeps its
// scroll position. A different user or store rebuilds both, since the rows use them too.
void CallHistoryViewWidget::showLoaded(const CallHistoryLoadedState &loaded)
{
    const bool myChanged = !m_shownLists || m_shownLists->myCallsList != loaded.myCallsList
        || m_shownLists->telephonyData != loaded.telephonyData || !(m_shownLists->user == loaded.user);
    const bool missedChanged = !m_shownLists || m_shownLists->missedCallsList != loaded.missedCallsList
        || m_shownLists->telephonyData != loaded.telephonyData || !(m_shownLists->user == loaded.user);
    // Stored only after both comparisons, which need the old value.
    m_shownLists = loaded;
    // Read before any page is swapped: removing and inserting pages can move the stack's own
    // current index, and the last line sets it back to the selected tab.
    const int current = m_tabBar->currentIndex();
    // The slot is a reference, so the member itself ends up pointing at the new page. The old page
    // leaves first, so that the new one lands on the same index. On the first load the slots are
    // null, and page 0 goes in before page 1.
    auto replace = [this](QWidget *&slot, QWidget *fresh, int index) {
        if (slot) {
            m_pages->removeWidget(slot);
            // removeWidget only takes the page out of the stack and does not delete it. Deletion
            // waits for the event loop, so code of the old page that is still running can finish.
            slot->deleteLater();
        }
        slot = fresh;
        m_pages->insertWidget(index, fresh);
    };
    if (myChanged)
        replace(m_myPage, buildList(loaded, CallsListType::my), 0);
    if (missedChanged)
        replace(m_missedPage, buildList(loaded, CallsListType::missed), 1);
    // A bar without a selected tab reports -1, which becomes page 0.
    m_pages->setCurrentIndex(qMax(0, current));
}

// The page is created without a parent; it gets one when showLoaded inserts it into the stack.
QWidget *CallHistoryViewWidget::buildList(const CallHistoryLoadedState &loaded, CallsListType type)
{
    auto *page = new QWidget;
    page->setObjectName(type == CallsListType::my ? QStringLiteral("myCallsPage") : QStringLiteral("missedCallsPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    const int count = type == CallsListType::my ? int(loaded.myCallsList.size()) : int(loaded.missedCallsList.size());
    if (count == 0) {
        layout->addWidget(new EmptyPage(QString::fromUtf8(callsListEmptyKey(type))));
        return page;
    }
    layout->setContentsMargins(kListMargin, kListMargin, kListMarginRight, kListMargin);
    // Taken once per build, so all rows of the list are measured against the same moment, however
    // late the builder runs.
    const QDateTime moment = now();
    // The builder keeps only this address, so the store must outlive the list.
    const TelephonyDataStoreRepository *store = &storeOf(loaded);
    // The rows read the lists of this state, kept with the builder.
    auto lists = std::make_shared<CallHistoryLoadedState>(loaded);
    CallActions *calls = m_links.calls;
    auto rowActions = m_links.rowActions;
    // Captures copies and not the widget, so the builder does not depend on the widget's members.
    // The shared state keeps the call lists alive for as long as any copy of the builder exists.
    // The index must be below the count given to the list.
    SliverExpandableList::ItemBuilder builder = [lists, type, store, moment, calls, rowActions](QWidget *context,
                                                    int index, bool isOpen, std::function<void()> toggle) -> QWidget * {
        // Points into the shared lists through the common base, so the code below serves both
        // kinds of call.
        const CallAbstract *call = nullptr;
        CallHistoryRow row;
        if (type == CallsListType::my) {
            const MyCall &my = lists->myCallsList.at(index);
            call = &my;
            row = callHistoryRow(my, *store, moment);
        } else {
            const MissedCall &missed = lists->missedCallsList.at(index);
            call = &missed;
            row = callHistoryRow(missed, *store, moment);
        }
        // Only my calls can turn red; the flag stays false in the row of a missed call.
        const QColor lineColor = row.unsuccessful ? QColor::fromRgba(AppColors::cancelRedText) : QColor(Qt::black);

        auto *leading = new QWidget;
        auto *leadingLayout = new QHBoxLayout(leading);
        leadingLayout->setContentsMargins(0, 0, kIconGap, 0);
        auto *icon = new SvgPicture(row.iconPath, styles::getSizeIconSize());
        icon->setObjectName(QStringLiteral("rowIcon"));
        icon->setToolTip(row.iconTooltip);
        leadingLayout->addWidget(icon);

        auto *title = new QWidget;
        auto *titleLayout = new QVBoxLayout(title);
        titleLayout->setContentsMargins(0, 0, 0, 0);
        titleLayout->setSpacing(0);
        titleLayout->addWidget(
            shrinkingLabel(rowLabel(row.title, QStringLiteral("rowTitle"), styles::getFontSizeLarge(), lineColor)));
        if (row.number)
            titleLayout->addWidget(shrinkingLabel(
                rowLabel(*row.number, QStringLiteral("rowNumber"), styles::getFontSizeMedium(), lineColor)));

        auto *subtitle = new QWidget;
        auto *subtitleLayout = new QHBoxLayout(subtitle);
        subtitleLayout->setContentsMargins(0, 0, 0, 0);
        QLabel *detail = shrinkingLabel(rowLabel(
            row.detail, QStringLiteral("rowDetail"), styles::getFontSizeSmall(), QColor::fromRgba(AppColors::grey)));
        // Empty for my calls, and Qt then shows no tooltip.
        detail->setToolTip(row.detailTooltip);
        // The detail takes the spare width and may shrink, while the time label keeps its normal
        // size policy.
        subtitleLayout->addWidget(detail, 1);
        subtitleLayout->addWidget(rowLabel(
            row.time, QStringLiteral("rowTime"), styles::getFontSizeSmall(), QColor::fromRgba(AppColors::grey)));

        // An empty id is passed on as no value, so the button can tell a call without a client
        // from one with an id.
        std::optional<QString> clientId;
        if (!call->clientId.isEmpty())
            clientId = call->clientId;
        auto *callButton = new TileCallButton(calls, clientId, call->getCallerNumber(), false);
        callButton->setObjectName(QStringLiteral("rowCallButton"));

        // Without a supplier the menu gets default actions, none of them set here.
        MenuTile::Actions actions = rowActions ? rowActions(context) : MenuTile::Actions {};
        auto *menu = new MenuTile(call->orvntContactId, call->clientId, call->clientName, call->getClearedPhoneNumber(),
            lists->user.crmIntegrationExists, lists->user.id, std::move(actions));
        menu->setObjectName(QStringLiteral("rowMenu"));

        auto *tile = new SliverExpandableTile(
            leading, callButton, title, subtitle, menu, isOpen, std::move(toggle), kTileRadius);
        tile->setObjectName(QStringLiteral("callHistoryRow"));
        return tile;
    };
    // The count is fixed for the life of the list; a changed call list arrives as a whole new page
    // from showLoaded.
    auto *list = new SliverExpandableList(count, std::move(builder), page);
    list->setObjectName(type == CallsListType::my ? QStringLiteral("myCallsList") : QStringLiteral("missedCallsList"));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(list);
    return page;
}

// The bloc is borrowed and must exist during construction. Later uses go through guarded pointers,
// so either side may be destroyed first.
CallHistoryView::CallHistoryView(CallHistoryBloc &bloc, CallHistoryViewLinks links, QWidget *parent)
    : QWidget(parent)
    , m_bloc(&bloc)
{
    setObjectName(QStringLiteral("CallHistoryView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<CallHistoryBloc> target = m_bloc;
    m_widget = new CallHistoryViewWidget(
        [target](const CallHistoryEvent &event) {
            // A closed or destroyed bloc takes no more events, so a late press of the reload
            // button is dropped.
            if (target && !target->isClosed())
                target->add(event);
        },
        std::move(links), this);
    layout->addWidget(m_widget);
    QPointer<CallHistoryViewWidget> widget(m_widget);
    bloc.subscribe(m_widget, [widget](const CallHistoryState &state) {
        if (widget)
            widget->render(state);
    });
    // Draws what the bloc already holds before asking for a load, so a bloc that is already loaded
    // shows its lists at once.
    m_widget->render(bloc.state());
    bloc.add(CallHistoryLoadEvent {});
}

// The returned actions hold events and miniCrm by reference and voip as a plain pointer, so these
// must outlive the actions. The bloc and the context widget are guarded and may go earlier.
MenuTile::Actions callHistoryContactActions(QPointer<CallHistoryBloc> bloc, QWidget *context,
    EventsListenerRegistry &events, MiniCrmRepository &miniCrm, VoIPBloc *voip, bool crmIntegrationExists)
{
    QPointer<QWidget> where(context);
    // A saved contact reloads the history, so that the row shows the new name.
    auto reloadOnSave = [bloc](ContactPageClientActionView *page) {
        if (!page)
            return;
        // The page is the context object, so the connection ends with it. The bloc is checked
        // again at the time of saving, as it may have closed while the page was open.
        QObject::connect(page, &ContactPageClientActionView::saved, page, [bloc](const Client &) {
            if (bloc && !bloc->isClosed())
                bloc->add(CallHistoryLoadEvent {});
        });
    };
    MenuTile::Actions actions;
    actions.createContact
        = [where, bloc, &events, &miniCrm, voip, crmIntegrationExists, reloadOnSave](const Client &templateClient) {
              // The row may have been replaced since the menu was made; without its widget there
              // is nowhere to open the page from.
              if (!where)
                  return;
              CreateContactPageClientActionArgs args;
              args.crmIntegrationExists = crmIntegrationExists;
              args.callerBloc = bloc.data();
              args.client = templateClient;
              reloadOnSave(ContactPageClientActionView::route(args, where, events, miniCrm, voip));
          };
    // Unlike creating, which starts from a filled-in client, editing passes only the contact's id
    // and the number.
    actions.editContact = [where, bloc, &events, &miniCrm, voip, crmIntegrationExists, reloadOnSave](
                              qint64 contactId, const QString &phone) {
        if (!where)
            return;
        EditContactPageClientActionArgs args;
        args.crmIntegrationExists = crmIntegrationExists;
        args.callerBloc = bloc.data();
        args.id = contactId;
        args.number = phone;
        reloadOnSave(ContactPageClientActionView::route(args, where, events, miniCrm, voip));
    };
    return actions;
}

} // namespace telvana
