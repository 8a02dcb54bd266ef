#pragma once

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/abstract_internet_bloc.h"
#include "bloc/authentication/authentication_event.h"
#include "bloc/authentication/authentication_state.h"

#include <memory>

namespace telvana
{

class AuthenticationRepository;

// Says for the whole life of the application whether an employee is signed
// in. Every status it shows comes from the repository's status stream; it
// signs the stored user in again at start and whenever the internet returns,
// and turns "Logout" into a sign-out. Build it with createBloc(): it starts
// listening to the repository there, and stops when it closes (the
// repository belongs to the registry and outlives it).
class AuthenticationBloc : public AbstractInternetBloc<AuthenticationEvent, AuthenticationState>
{
public:
    explicit AuthenticationBloc(std::shared_ptr<AuthenticationRepository> repository,
        LifecycleListenerRegistry &lifecycle = appLifecycle(),
        InternetListenerRegistry &internet = appInternetChecker());

    void onInternetOnline() override;

protected:
    void addListeners() override;
    void removeListeners() override;

private:
    QCoro::Task<> _authenticationStatusChanged(AuthenticationStatusChanged event, Emitter emitter);
    QCoro::Task<> _authenticationLogoutRequested(AuthenticationLogoutRequested event, Emitter emitter);
    QCoro::Task<> _authenticationRefreshUser(AuthenticationRefreshUser event, Emitter emitter);

    std::shared_ptr<AuthenticationRepository> m_repository;
};

} // namespace telvana
