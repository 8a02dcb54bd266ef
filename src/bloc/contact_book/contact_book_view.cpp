/*
 * Shows the contact book as one of three stacked pages, loading, error or tabs, and switches
 * between them in render() as states arrive. One constructor subscribes to a live state object,
 * the other only takes a sink for events and subscribes to nothing. m_send has to be set before
 * build(), which may already send an event, and build() has to run before render(), which needs
 * the stack.
 */
#include "bloc/contact_book/contact_book_view.h"

#include "bloc/contact_book/components/contact_book_tabs_view.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/loading_view.h"

#include <QStackedLayout>
#include <QTimer>

namespace telvana
{

ContactBookView::ContactBookView(ContactBookBloc *bloc, CallActions *calls, ContactBookViewArgs args, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_calls(calls)
{
    QPointer<ContactBookBloc> target(bloc);
    m_send = [target](const ContactBookEvent &event) {
        if (target)
            target->add(event);
    };
    build();
    bloc->subscribe(this, [this](const ContactBookState &state) { render(state); });
    // Shows the present state at once instead of waiting for the next change.
    render(bloc->state());
}

ContactBookView::ContactBookView(
    ContactBookEventSink send, CallActions *calls, ContactBookViewArgs args, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_send(std::move(send))
    , m_calls(calls)
{
    build();
}

ContactBookView::~ContactBookView() = default;

void ContactBookView::build()
{
    setObjectName(QStringLiteral("ContactBookView"));
    m_controller = m_args.searchController ? m_args.searchController : new SearchTextController(this);
    // Written back so that the tabs, which get m_args, use the same controller even when the view
    // made its own.
    m_args.searchController = m_controller;
    // The hand-over ends with the sheet closed and its result handed on.
    if (m_args.mode == ContactBookMode::transferDialog) {
        QPointer<ContactBookView> self(this);
        auto onResult = m_args.onDialogTransferred;
        // The caller's callback is captured by copy, so it still runs if closing the route has
        // destroyed the view.
        m_args.onDialogTransferred = [self, onResult](const QString &toManagerId, const QString &message) {
            if (self) {
                if (Navigator *navigator = Navigator::of(self))
                    navigator->closeRouteOf(self);
            }
            if (onResult)
                onResult(toManagerId, message);
        };
    }
    m_stack = new QStackedLayout(this);
    m_loading = new LoadingView(this);
    m_stack->addWidget(m_loading);
    m_stack->setCurrentWidget(m_loading);
    // The main page is built with an empty search field; the state object
    // drops a search left over from a sheet or an earlier visit.
    if (m_args.mode == ContactBookMode::isMain && m_send && m_controller && m_controller->text().isEmpty())
        m_send(ContactBookMainPageShownEvent {});
}

bool ContactBookView::showsLoading() const
{
    return m_stack->currentWidget() == m_loading;
}

void ContactBookView::render(const ContactBookState &state)
{
    // Has to be read before m_previous is overwritten.
    const bool wasError = m_previous && std::holds_alternative<ContactBookErrorState>(*m_previous);
    m_previous = state;

    if (std::holds_alternative<ContactBookLoadingState>(state)) {
        // A load that shows loading rebuilds the tabs from scratch.
        if (m_tabs) {
            m_stack->removeWidget(m_tabs);
            // deleteLater keeps the tabs alive until the event loop runs again, so a handler of
            // theirs that led to this state can finish.
            m_tabs->deleteLater();
            m_tabs = nullptr;
        }
        m_stack->setCurrentWidget(m_loading);
        return;
    }

    if (const auto *error = std::get_if<ContactBookErrorState>(&state)) {
        if (m_tabs) {
            m_stack->removeWidget(m_tabs);
            m_tabs->deleteLater();
            m_tabs = nullptr;
        }
        if (!m_error) {
            auto send = m_send;
            m_error = new ErrorPage(
                error->message,
                [send] {
                    // From an error state this load shows loading first, so the retry is visible.
                    if (send)
                        send(ContactBookLoadEvent {});
                },
                this);
            m_stack->addWidget(m_error);
        }
        m_stack->setCurrentWidget(m_error);
        // Alerts only on entering the error: error after error stays quiet, while error, loading,
        // error alerts twice.
        if (!wasError) {
            QPointer<ContactBookView> self(this);
            const QString message = error->message;
            // The constructor may render an error before the view sits in a window, so the alert
            // waits for the next turn of the event loop.
            QTimer::singleShot(0, this, [self, message] {
                if (self)
                    SnackBarAlert::show(self, message);
            });
        }
        return;
    }

    const auto &loaded = std::get<ContactBookLoadedState>(state);
    // Tabs survive from one loaded state to the next and are only rendered again; a loading or
    // error state in between makes new ones.
    if (!m_tabs) {
        m_tabs = new ContactBookTabsView(m_args, m_send, m_calls, this);
        m_stack->addWidget(m_tabs);
    }
    m_stack->setCurrentWidget(m_tabs);
    m_tabs->render(loaded);
}

} // namespace telvana
