/*
 * Keeps the sign-in state in step with the repository. Statuses arrive through a callback, become
 * events, and are emitted as states when they differ from the current one. A refresh is requested
 * at start and whenever the internet returns, and it ends in a sign-out if the status is not
 * authenticated afterwards. The sign-out paths emit nothing themselves.
 */
#include "bloc/authentication/authentication_bloc.h"

#include "app/app_logs.h"
#include "repositories/authentication_repository.h"

#include <QPointer>

namespace telvana
{

namespace
{

// A sign-out that nobody waits for: its failure is only logged.
QCoro::Task<> logoutUnawaited(std::shared_ptr<AuthenticationRepository> repository)
{
    try {
        // The by-value parameter lives in the coroutine frame, so the repository stays alive until
        // the sign-out ends, even if the state object is gone by then.
        co_await repository->logout();
    } catch (const std::exception &error) {
        log.w(QStringLiteral("AuthenticationBloc"), QStringLiteral("logoutUnawaited"), error);
    }
}

} // namespace

AuthenticationBloc::AuthenticationBloc(std::shared_ptr<AuthenticationRepository> repository,
    LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet)
    : AbstractInternetBloc(AuthenticationState {}, lifecycle, internet)
    , m_repository(std::move(repository))
{
    // Each event type has its own queue, so a status change is handled even while a refresh is
    // suspended. The check after the refresh depends on this.
    on<AuthenticationStatusChanged>(&AuthenticationBloc::_authenticationStatusChanged, EventMode::sequential);
    on<AuthenticationLogoutRequested>(&AuthenticationBloc::_authenticationLogoutRequested, EventMode::sequential);
    on<AuthenticationRefreshUser>(&AuthenticationBloc::_authenticationRefreshUser, EventMode::sequential);
}

void AuthenticationBloc::addListeners()
{
    AbstractInternetBloc::addListeners();
    // Becomes null when this object is destroyed, so a late callback does nothing instead of using
    // a dangling this.
    QPointer<QObject> self(this);
    m_repository->checkUser([this, self](AuthenticationStatus status) {
        if (self)
            add(AuthenticationStatusChanged { status });
    });
    // Comes after checkUser(), so the status callback is in place before the refresh starts; add()
    // runs the handler at once, up to its first co_await.
    add(AuthenticationRefreshUser {});
}

void AuthenticationBloc::removeListeners()
{
    AbstractInternetBloc::removeListeners();
    m_repository->removeStatusListener();
}

void AuthenticationBloc::onInternetOnline()
{
    AbstractInternetBloc::onInternetOnline();
    // If a refresh is still running, this one waits in the queue and runs after it.
    add(AuthenticationRefreshUser {});
}

QCoro::Task<> AuthenticationBloc::_authenticationStatusChanged(AuthenticationStatusChanged event, Emitter emitter)
{
    log.d(this,
        QStringLiteral("_authenticationStatusChanged: state.status:") + authenticationStatusText(state().status)
            + QStringLiteral(" event.status:") + authenticationStatusText(event.status));
    if (event.status != state().status)
        emitter(AuthenticationState { event.status });
    // Makes the function a coroutine, as it awaits nothing.
    co_return;
}

QCoro::Task<> AuthenticationBloc::_authenticationLogoutRequested(AuthenticationLogoutRequested, Emitter)
{
    log.d(this, QStringLiteral("_authenticationLogoutRequested"));
    // Not awaited: the handler ends at once, and close() does not wait for the sign-out.
    logoutUnawaited(m_repository);
    co_return;
}

QCoro::Task<> AuthenticationBloc::_authenticationRefreshUser(AuthenticationRefreshUser, Emitter emitter)
{
    log.d(this, QStringLiteral("_authenticationRefreshUser: state.status:") + authenticationStatusText(state().status));
    auto repository = m_repository;
    try {
        co_await repository->refreshUser();
    } catch (const std::exception &error) {
        // No connection or time-out: the status stays; the repository logged it.
        log.d(this, QStringLiteral("_authenticationRefreshUser"), error);
        // Leaving here skips the sign-out below, so a lost connection does not sign the employee
        // out.
        co_return;
    }
    // state() is read again because it may have changed during the await. If authenticated was
    // reported meanwhile, the run stops here; any other status, unknown included, goes on to
    // logout().
    if (emitter.isDone() || state().status == AuthenticationStatus::authenticated)
        co_return;
    try {
        co_await repository->logout();
    } catch (const std::exception &error) {
        log.w(this, QStringLiteral("_authenticationRefreshUser"), error);
    }
}

} // namespace telvana
