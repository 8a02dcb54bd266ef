#pragma once

#include "data_providers/authentication_api_data_provider.h"
#include "data_providers/google_sign_in_data_provider.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "models/google_sign_in_args.h"
#include "models/user.h"
#include "repositories/authentication_status.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

class AppDebug;
class AppLogs;

// Runs the signed-in state: sign-in, refresh of the stored user, sign-out, the
// status stream and TURN credentials. The stored user is the signed-in state.
class AuthenticationRepository
{
public:
    using StatusListener = std::function<void(AuthenticationStatus)>;

    // What sign-out and the debug level switch touch outside the store; the
    // defaults are the process-wide debug flags, log and window.
    struct Hooks {
        std::function<void(DebugLevel)> setDebugMode;
        std::function<void()> enableDebugLogging;
        std::function<void()> disableDebugLogging;
        std::function<void(bool)> setPreventClose;
    };

    AuthenticationRepository(std::shared_ptr<AuthenticationAPIDataProvider> api,
        std::shared_ptr<SettingsDataProvider> settings, std::shared_ptr<UserDataProvider> user,
        std::shared_ptr<GoogleSignInDataProvider> googleSignIn, Hooks hooks = {});
    ~AuthenticationRepository();

    // The accounts of the sign-in answer; then the stored settings go back to
    // their defaults (only on success). Failures come as ApiException.
    // codeVerifier: the PKCE verifier of an identity provider's code.
    QCoro::Task<QList<Account>> login(QString login, QString password, LoginType loginType, QString codeVerifier = {});
    QCoro::Task<QString> authSips(QString login, QString password, QList<QString> sips, LoginType loginType,
        qint64 projectId, std::optional<QString> vrokId);
    // Completes a sign-in: cloud settings of the chosen account, the account
    // list in the settings, the user stored, authenticated reported. Throws
    // std::runtime_error when no account has the user's id.
    void authorization(const User &user, const QList<Account> &accounts);
    QCoro::Task<> refreshUser();
    // Listens to the status stream (once only: a second listener throws
    // std::logic_error). Reports authenticated with a stored user, else signs
    // out (which reports unauthenticated); buffered statuses come first.
    void checkUser(StatusListener listener);
    // Signs the stored user's SIP name out. When the service refuses, the
    // failure reaches the caller and the user stays signed in locally.
    QCoro::Task<> logout(bool conflictLogout = false, bool projectNoActive = false);
    QCoro::Task<Json> getTurnCredentials(QString login, QString password, LoginType loginType);
    QCoro::Task<bool> requestToGoogleSignIn(GoogleSignInArgs args);
    // Takes the status stream's listener away, leaving the stream open: later
    // statuses are buffered for the next checkUser(). A state object that
    // listens calls it when it closes; the repository itself lives on.
    void removeStatusListener();
    // Closes the status stream; later statuses are dropped.
    void dispose();

    // Sign-in as the screen does it after authSips: debug level of the chosen
    // account switched on when it is not none.
    void applyDebugLevel(DebugLevel level);

    UserDataProvider &userDataProvider() const { return *m_user; }
    AuthenticationAPIDataProvider &apiDataProvider() const { return *m_api; }

private:
    void addStatus(AuthenticationStatus status);
    void setAccountsInSettings(const QList<Account> &accounts);
    void startLogout();

    std::shared_ptr<AuthenticationAPIDataProvider> m_api;
    std::shared_ptr<SettingsDataProvider> m_settings;
    std::shared_ptr<UserDataProvider> m_user;
    std::shared_ptr<GoogleSignInDataProvider> m_googleSignIn;
    Hooks m_hooks;
    QList<AuthenticationStatus> m_buffered;
    StatusListener m_listener;
    bool m_listened = false;
    bool m_closed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace telvana
