#pragma once

#include "bloc/call_history/call_history_bloc.h"
#include "bloc/call_history/call_history_event.h"
#include "bloc/call_history/call_history_state.h"
#include "models/call_abstract.h"
#include "ui/elements/menu_tile.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QStackedLayout;
class QTabBar;
class QStackedWidget;

namespace telvana
{

class CallActions;
class EventsListenerRegistry;
class MiniCrmRepository;
class SliverExpandableList;
class VoIPBloc;

using CallHistoryEventSink = std::function<void(const CallHistoryEvent &)>;

// Whether a newly drawn state brings the failure alert: an error state that
// differs from the state drawn before it.
bool callHistoryAlertDue(const std::optional<CallHistoryState> &previous, const CallHistoryState &next);

// The tab bar's keys: "My calls" and "Missed calls".
const char *callsListTitleKey(CallsListType type);
// The empty page's key of a tab.
const char *callsListEmptyKey(CallsListType type);

// What the page needs besides its state object.
struct CallHistoryViewLinks {
    CallActions *calls = nullptr; // call-back from a row
    // The actions of an expanded row's menu (each unset action only logs).
    std::function<MenuTile::Actions(QWidget *context)> rowActions;
    std::function<QDateTime()> now; // for the call times; none: the clock
    // Shows the failure alert; none: the kit's alert snack bar.
    std::function<void(QWidget *context, const QString &message)> showAlert;
};

// The call-history page by state: the loading view, the two tabs of lists, or
// the error page with its reload button (and the alert once per failure).
class CallHistoryViewWidget : public QWidget
{
    Q_OBJECT
public:
    CallHistoryViewWidget(CallHistoryEventSink send, CallHistoryViewLinks links, QWidget *parent = nullptr);
    ~CallHistoryViewWidget() override;

    void render(const CallHistoryState &state);

    QWidget *loadingView() const { return m_loading; }
    const CallHistoryViewLinks &links() const { return m_links; }
    QWidget *errorHolder() const { return m_errorHolder; }
    QWidget *tabsView() const { return m_tabs; }
    QTabBar *tabBar() const { return m_tabBar; }
    // The page of a tab: its list, or the empty page.
    QWidget *tabPage(CallsListType type) const;
    SliverExpandableList *list(CallsListType type) const;
    QWidget *currentView() const;

private:
    void showLoaded(const CallHistoryLoadedState &loaded);
    QWidget *buildList(const CallHistoryLoadedState &loaded, CallsListType type);
    QDateTime now() const;

    CallHistoryEventSink m_send;
    CallHistoryViewLinks m_links;
    std::optional<CallHistoryState> m_previous;
    std::optional<CallHistoryState> m_current;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_errorHolder = nullptr;
    QWidget *m_error = nullptr;
    QWidget *m_tabs = nullptr;
    QTabBar *m_tabBar = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_myPage = nullptr;
    QWidget *m_missedPage = nullptr;
    std::optional<CallHistoryLoadedState> m_shownLists;
};

// The page of the call-history tab: draws the state object it is given and
// adds its first load at once. The state object belongs to whoever made it;
// the page only stops sending to it once it is gone.
class CallHistoryView : public QWidget
{
    Q_OBJECT
public:
    CallHistoryView(CallHistoryBloc &bloc, CallHistoryViewLinks links, QWidget *parent = nullptr);

    CallHistoryViewWidget *widget() const { return m_widget; }

private:
    QPointer<CallHistoryBloc> m_bloc;
    CallHistoryViewWidget *m_widget = nullptr;
};

// The contact actions of a row: the contact page in create or edit mode,
// whose save reloads the call history.
MenuTile::Actions callHistoryContactActions(QPointer<CallHistoryBloc> bloc, QWidget *context,
    EventsListenerRegistry &events, MiniCrmRepository &miniCrm, VoIPBloc *voip, bool crmIntegrationExists);

} // namespace telvana
