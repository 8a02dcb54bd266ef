#pragma once

#include "app/app_deep_linking.h"
#include "app/app_lifecycle.h"
#include "bloc/abstract_lifecycle_bloc.h"
#include "bloc/login/login_event.h"
#include "bloc/login/login_state.h"

#include <memory>
#include <optional>

namespace telvana
{

class AuthenticationRepository;
class DesktopSleepHelper;

// The state object of the sign-in page: the account list by credentials or
// by the identity provider's code, then the SIP account picked, its password
// fetched and the completed user handed to the repository (which reports
// authenticated: the root view then leaves the page). Build it with createBloc().
class LoginBloc : public AbstractLifecycleBloc<LoginEvent, LoginState>
{
public:
    explicit LoginBloc(std::shared_ptr<AuthenticationRepository> repository,
        LifecycleListenerRegistry &lifecycle = appLifecycle(), AppDeepLinking &deepLinking = appDeepLinking());
    ~LoginBloc() override;

    // Unregisters a held identity-provider return handler, then closes.
    QCoro::Task<> close() override;

    bool holdsOauthHandler() const { return m_oauthHandler.has_value(); }
    // The "state" of the identity-provider request waiting for its code; empty
    // when none waits. A returned code counts only with exactly this value.
    const QString &pendingOauthState() const { return m_oauthState; }

protected:
    void addListeners() override;

private:
    QCoro::Task<> _onUsernameChanged(LoginUsernameChanged event, Emitter emitter);
    QCoro::Task<> _onPasswordChanged(LoginPasswordChanged event, Emitter emitter);
    QCoro::Task<> _onSubmitted(LoginSubmitted event, Emitter emitter);
    QCoro::Task<> _loginAccountSelectChanged(LoginAccountSelectChanged event, Emitter emitter);
    QCoro::Task<> _loginAccountSelectSubmit(LoginAccountSelectSubmit event, Emitter emitter);
    QCoro::Task<> _socialNetworkLoginAccountSelectSubmit(SocialNetworkLoginAccountSelectSubmit event, Emitter emitter);
    QCoro::Task<> onLoginAccountPicked(LoginAccountPicked event, Emitter emitter);
    QCoro::Task<> _loginReset(LoginReset event, Emitter emitter);
    QCoro::Task<> _requestToGoogleSignIn(RequestToGoogleSignIn event, Emitter emitter);
    QCoro::Task<> _onGoogleSignInLogin(GoogleSignInLogin event, Emitter emitter);

    // Fetches the SIP password and completes the sign-in.
    QCoro::Task<> completeSignIn(
        QString login, QString password, LoginType loginType, QString username, QString userPassword);
    void dropOauthHandler();

    std::shared_ptr<AuthenticationRepository> m_repository;
    AppDeepLinking &m_deepLinking;
    std::optional<AppDeepLinking::HandlerId> m_oauthHandler;
    QString m_oauthState;
    QString m_oauthVerifier; // the PKCE verifier of the pending request
    std::unique_ptr<DesktopSleepHelper> m_sleep;
};

} // namespace telvana
