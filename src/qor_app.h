#pragma once

#include "repositories/authentication_status.h"

#include <QCoroTask>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

class AuthenticationBloc;
class DebugModeWrapper;
class Navigator;

// The root of the view tree: the navigator with the three named routes, the
// debug-mode marker over it while a debug level is set, and the switching
// between the sign-in page and the main page by the authentication status.
class QorApp : public QWidget
{
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget *()>;

    // The pages of "/login" and "/core"; "/" is the splash page.
    struct Routes {
        PageBuilder login;
        PageBuilder core;
    };

    explicit QorApp(Routes routes, QWidget *parent = nullptr);
    ~QorApp() override;

    // The authentication state object above the navigator; its statuses drive
    // the routes from now on.
    void setAuthenticationBloc(std::unique_ptr<AuthenticationBloc> bloc);
    AuthenticationBloc *authenticationBloc() const { return m_authentication.get(); }
    // Closes the root state objects and destroys them (the end of the process).
    QCoro::Task<> closeStateObjects();

    Navigator *navigator() const { return m_navigator; }
    DebugModeWrapper *debugModeWrapper() const { return m_debugWrapper; }

    // The status listener: called for every new authentication status.
    // Authenticated opens "/core" at once; a signed-out status opens "/login"
    // after the delay, unless another status arrived meanwhile.
    void onAuthenticationStatus(AuthenticationStatus status);
    AuthenticationStatus lastStatus() const { return m_status; }

    void setSignedOutDelay(std::chrono::milliseconds delay) { m_signedOutDelay = delay; }

    // The English text of the persistent alert that follows a sign-out of that
    // status (its end is the "support." link), or nothing.
    static std::optional<QString> signedOutAlertText(AuthenticationStatus status);

Q_SIGNALS:
    void routeChanged(const QString &route);

private:
    void openLogin(AuthenticationStatus status);

    std::unique_ptr<AuthenticationBloc> m_authentication;
    Navigator *m_navigator = nullptr;
    DebugModeWrapper *m_debugWrapper = nullptr;
    AuthenticationStatus m_status = AuthenticationStatus::unknown;
    quint64 m_statusGeneration = 0;
    std::chrono::milliseconds m_signedOutDelay { 1000 };
};

} // namespace telvana
