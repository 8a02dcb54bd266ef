/*
 * Turns the state object's states into one of four stacked pages: loading, empty, error or the
 * list of visitors. States come in through render(), which drops repeats, picks the page and, for
 * a list, builds new rows and starts the ticker; the error page's callback sends a load event back
 * through m_send. When the view owns its state object, it subscribes before it asks for the first
 * load, and closes that object last when it is destroyed.
 */
#include "bloc/clients_on_site/clients_on_site_view.h"

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "app/app_logs.h"
#include "bloc/clients_on_site/clients_on_site_bloc.h"
#include "repositories/repository_registry.h"
#include "ui/notifications/snackbars.h"
#include "ui/widgets/empty_page.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/loading_view.h"

#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace telvana
{

ClientsOnSiteShown clientsOnSiteShown(const ClientsOnSiteState &state)
{
    // A loaded state with no visitors counts as empty, so the list page needs at least one
    // visitor.
    if (const auto *loaded = std::get_if<ClientsOnSiteLoadedState>(&state))
        return loaded->clientsOnSite.isEmpty() ? ClientsOnSiteShown::empty : ClientsOnSiteShown::list;
    if (std::holds_alternative<ClientsOnSiteErrorState>(state))
        return ClientsOnSiteShown::error;
    return ClientsOnSiteShown::loading;
}

std::unique_ptr<ClientsOnSiteBloc> ClientsOnSiteView::makeBloc(RepositoryRegistry &registry)
{
    return createBloc<ClientsOnSiteBloc>(
        registry.clientsOnSiteRepository(), registry.userRepository(), appLifecycle(), appInternetChecker());
}

ClientsOnSiteView::ClientsOnSiteView(std::unique_ptr<ClientsOnSiteBloc> bloc, ClientsOnSiteLinks links, QWidget *parent)
    : QWidget(parent)
    , m_links(std::move(links))
    , m_bloc(std::move(bloc))
{
    // The sink holds a guarded pointer, so an event sent after the state object is gone or closed
    // is dropped.
    QPointer<ClientsOnSiteBloc> target(m_bloc.get());
    m_send = [target](const ClientsOnSiteEvent &event) {
        if (target && !target->isClosed())
            target->add(event);
    };
    // build() has to come first, since render() uses its pages. The state that already exists is
    // drawn by hand, and the load is added last so that its results reach the subscription.
    build();
    m_bloc->subscribe(this, [this](const ClientsOnSiteState &state) { render(state); });
    render(m_bloc->state());
    m_bloc->add(ClientsOnSiteLoadEvent {});
}

ClientsOnSiteView::ClientsOnSiteView(EventSink send, ClientsOnSiteLinks links, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_links(std::move(links))
{
    build();
}

ClientsOnSiteView::~ClientsOnSiteView()
{
    m_ticker.stop();
    // The rows go first; the state object's background refresh is dropped once it is closed.
    delete m_stack;
    // Deleting a layout does not delete its widgets, so the pages are deleted here. m_list lived
    // inside m_listHost, so its pointer has to be cleared afterwards.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_list = nullptr;
    if (m_bloc)
        closeAndDestroy(std::move(m_bloc));
}

void ClientsOnSiteView::build()
{
    setObjectName(QStringLiteral("ClientsOnSiteView"));
    m_stack = new QStackedLayout(this);
    m_loading = new LoadingView(this);
    m_stack->addWidget(m_loading);
    m_empty = new EmptyPage(QStringLiteral("Everyone is resting."), this);
    m_stack->addWidget(m_empty);
    m_error = new ErrorPage(
        QString(),
        [this] {
            if (m_send)
                m_send(ClientsOnSiteLoadEvent {});
        },
        this);
    m_stack->addWidget(m_error);
    m_listHost = new QWidget(this);
    auto *hostLayout = new QVBoxLayout(m_listHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_listHost);
    m_stack->setCurrentWidget(m_loading);

    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &ClientsOnSiteView::tick);
}

QDateTime ClientsOnSiteView::now() const
{
    return m_links.now ? m_links.now() : QDateTime::currentDateTime();
}

void ClientsOnSiteView::render(const ClientsOnSiteState &state)
{
    if (m_current && *m_current == state)
        return;
    m_current = state;
    m_shown = clientsOnSiteShown(state);
    if (m_shown != ClientsOnSiteShown::list)
        m_ticker.stop();

    switch (m_shown) {
    case ClientsOnSiteShown::loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case ClientsOnSiteShown::empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    case ClientsOnSiteShown::error: {
        // One alert per new failure; drawing the same state again shows none.
        const QString message = std::get<ClientsOnSiteErrorState>(state).message;
        QPointer<ClientsOnSiteView> self(this);
        // The zero timer shows the alert once the current drawing has returned, which matters when
        // the constructor draws an error. The tab may be gone by then.
        QTimer::singleShot(0, this, [self, message] {
            if (self)
                SnackBarAlert::show(self, message);
        });
        m_stack->setCurrentWidget(m_error);
        break;
    }
    case ClientsOnSiteShown::list: {
        const auto &loaded = std::get<ClientsOnSiteLoadedState>(state);
        // The old list may still be handling an event, so it is hidden and left to the event loop
        // to delete.
        if (m_list) {
            m_listHost->layout()->removeWidget(m_list);
            m_list->hide();
            m_list->deleteLater();
        }
        // The time of drawing is taken as the time of receipt, so the counting starts from the
        // reported durations.
        m_list = new ClientsOnSiteListView(loaded.clientsOnSite, loaded.user, m_links, now(), m_listHost);
        m_listHost->layout()->addWidget(m_list);
        m_stack->setCurrentWidget(m_listHost);
        m_ticker.start();
        break;
    }
    }
}

void ClientsOnSiteView::tick()
{
    if (m_list)
        m_list->tick(now());
}

} // namespace telvana
