#pragma once

#include "bloc/clients_on_site/clients_on_site_event.h"
#include "bloc/clients_on_site/clients_on_site_state.h"
#include "bloc/clients_on_site/components/clients_on_site_list_view.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;

namespace telvana
{

class ClientsOnSiteBloc;
class EmptyPage;
class ErrorPage;
class LoadingView;
class RepositoryRegistry;

// What the tab shows for a state.
enum class ClientsOnSiteShown { loading, list, empty, error };
ClientsOnSiteShown clientsOnSiteShown(const ClientsOnSiteState &state);

// The "Clients on site" tab: the visitors now on the customer's site, with
// the time each has spent there counting up every second, a call button per
// row and the row menu in an expanded row. The tab owns its state object:
// made with the tab, loaded at once, closed when the tab goes.
class ClientsOnSiteView : public QWidget
{
    Q_OBJECT
public:
    const ClientsOnSiteLinks &links() const { return m_links; }
    using EventSink = std::function<void(const ClientsOnSiteEvent &)>;
    static constexpr int kTickMs = 1000;

    // The tab's state object over the application's repositories and watchers.
    static std::unique_ptr<ClientsOnSiteBloc> makeBloc(RepositoryRegistry &registry);

    // Owns the state object and adds the first load.
    ClientsOnSiteView(std::unique_ptr<ClientsOnSiteBloc> bloc, ClientsOnSiteLinks links, QWidget *parent = nullptr);
    // Draws the states it is given and sends its events to `send`.
    ClientsOnSiteView(EventSink send, ClientsOnSiteLinks links, QWidget *parent = nullptr);
    ~ClientsOnSiteView() override;

    void render(const ClientsOnSiteState &state);
    // Redraws the durations for the clock's now (the one-second timer calls it).
    void tick();

    ClientsOnSiteShown shown() const { return m_shown; }
    ClientsOnSiteBloc *bloc() const { return m_bloc.get(); }
    // The rows of the loaded list, or none.
    ClientsOnSiteListView *list() const { return m_list; }
    ErrorPage *errorPage() const { return m_error; }

private:
    void build();
    QDateTime now() const;

    EventSink m_send;
    ClientsOnSiteLinks m_links;
    std::unique_ptr<ClientsOnSiteBloc> m_bloc;
    std::optional<ClientsOnSiteState> m_current;
    ClientsOnSiteShown m_shown = ClientsOnSiteShown::loading;
    QTimer m_ticker;

    QStackedLayout *m_stack = nullptr;
    LoadingView *m_loading = nullptr;
    EmptyPage *m_empty = nullptr;
    ErrorPage *m_error = nullptr;
    QWidget *m_listHost = nullptr;
    ClientsOnSiteListView *m_list = nullptr;
};

} // namespace telvana
