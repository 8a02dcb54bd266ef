#pragma once

#include "bloc/login/login_event.h"
#include "bloc/login/login_state.h"
#include "bloc/splash/brand_gradient_widget.h"

#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace telvana
{

class AuthenticationRepository;
class LoginBloc;
class LoginField;
class PasswordField;

// The error text under the user-name field: only for the credentials login
// type, once edited, and when the rule is broken.
std::optional<QString> loginUsernameErrorText(const LoginState &state);
std::optional<QString> loginPasswordErrorText(const LoginState &state);
// Whether a drawing shows the failure alert: a failure state that differs from
// the state drawn before it (the form and the account list alike; a redraw of
// the same state, e.g. after a change of the window's size, shows nothing).
bool loginFormAlertDue(const std::optional<LoginState> &previous, const LoginState &current);
// The text of a failure alert: the state's error or "Authentication failure" (translated).
QString loginFailureText(const LoginState &state);
// Whether submitting the form goes ahead (both inputs keep their rules).
bool loginFormSubmittable(const LoginState &state);

// The page of route "/login": the credentials form with the identity-provider
// button, or the list of SIP accounts, over the brand gradient, with the
// privacy notice at the bottom. It draws the sign-in state it is given and
// turns input into sign-in events.
class LoginView : public BrandGradientWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const LoginEvent &)>;

    // The page with its own sign-in state object over the repository.
    explicit LoginView(std::shared_ptr<AuthenticationRepository> repository, QWidget *parent = nullptr);
    // The page drawing what it is given and sending input to `send` (tests).
    explicit LoginView(EventSink send, QWidget *parent = nullptr);
    ~LoginView() override;

    LoginBloc *bloc() const { return m_bloc.get(); }

    void render(const LoginState &state);
    const LoginState &drawnState() const { return m_current; }

    LoginField *usernameField() const { return m_username; }
    PasswordField *passwordField() const { return m_password; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *googleButton() const { return m_google; }
    QWidget *accountList() const { return m_accountList; }
    bool showsAccounts() const;
    // Presses the card of that SIP name of that project, as a tap does.
    bool tapAccount(qint64 projectId, const QString &sip);

private:
    void submit();
    void buildAccounts(const LoginState &state);
    void showAlertSoon(const QString &text);

    void build();

    std::unique_ptr<LoginBloc> m_bloc;
    EventSink m_send;
    LoginState m_current;
    std::optional<LoginState> m_previous;
    QStackedWidget *m_pages = nullptr;
    LoginField *m_username = nullptr;
    PasswordField *m_password = nullptr;
    QWidget *m_progress = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_google = nullptr;
    QWidget *m_accountsPage = nullptr;
    QWidget *m_accountList = nullptr;
    QVBoxLayout *m_accountLayout = nullptr;
    bool m_syncing = false;
};

} // namespace telvana
