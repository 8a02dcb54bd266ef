/*
 * Drives the login screen on its own: states go in through render, and what the user does comes
 * back through a callback that the fixture collects in a vector. The tests type, click or tap
 * cards, then look at the collected events and at the widgets. Where rendering comes before the
 * action, the vector is emptied in between so that only the action's events count. The rules for
 * error texts and alerts are free functions over states and are partly tested without the view.
 */
#include "bloc/login/login_view.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/notifications/snack_bar_host.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Keeps the order of sending, so front and back of the result are the first and the last event of
// that type.
template <class T> QList<T> eventsOf(const std::vector<LoginEvent> &events)
{
    QList<T> found;
    for (const auto &event : events) {
        if (const auto *e = std::get_if<T>(&event))
            found << *e;
    }
    return found;
}

class LoginViewTest : public ::testing::Test
{
protected:
    LoginViewTest()
        : view([this](const LoginEvent &event) { sent.push_back(event); })
    {
        view.resize(400, 710);
    }

    // The host follows from the id: account 3 gets project3.example.
    static Account account(qint64 id, bool enabled, QStringList sips, QList<AccountDepartment> departments = {})
    {
        Account a;
        a.id = id;
        a.host = QStringLiteral("project%1.example").arg(id);
        a.qorProductEnabled = enabled;
        a.sipForQor = sips;
        a.departments = departments;
        return a;
    }
    LoginState accountsState(QList<Account> accounts)
    {
        LoginState state;
        state.status = LoginStatus::accounts;
        state.formStatus = FormzSubmissionStatus::success;
        state.accounts = accounts;
        return state;
    }

    // Declared before the view, whose callback writes into it: members are destroyed in reverse
    // order, so the vector outlives the view.
    std::vector<LoginEvent> sent;
    LoginView view;
};

TEST_F(LoginViewTest, LoginWithUntouchedFieldsSendsNothing)
{
    view.loginButton()->click();
    EXPECT_TRUE(sent.empty());
    // The click alone does not count as an edit, so no error text appears either.
    EXPECT_FALSE(view.usernameField()->errorText());
}

TEST_F(LoginViewTest, UserNameIsSentTrimmedAndPasswordAsTyped)
{
    // The text goes in key by key, so the leading blank is reported before any letter follows.
    QTest::keyClicks(view.usernameField()->findChild<QLineEdit *>(), " anna ");
    QTest::keyClicks(view.passwordField()->findChild<QLineEdit *>(), " pw");
    const auto names = eventsOf<LoginUsernameChanged>(sent);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.front().username, ""); // " " trimmed from the first keystroke
    EXPECT_EQ(names.back().username, "anna");
    // A blank can be part of a password, so it must reach the event unchanged.
    EXPECT_EQ(eventsOf<LoginPasswordChanged>(sent).back().password, " pw");
}

TEST_F(LoginViewTest, ValidFormSubmitsOnce)
{
    LoginState state;
    state.username = Username::dirty("anna.petrova");
    state.password = Password::dirty("demo-password");
    // The fields are filled through a rendered state, not by typing; the click must accept these
    // values as well.
    view.render(state);
    sent.clear();
    view.loginButton()->click();
    EXPECT_EQ(eventsOf<LoginSubmitted>(sent).size(), 1);
}

// The same name "abc" is used throughout: an error needs both an edited (dirty) value and the
// credentials login type, and taking away either one removes it.
TEST_F(LoginViewTest, UserNameErrorOnlyForCredentialsOnceEdited)
{
    LoginState state;
    state.username = Username::dirty("abc");
    EXPECT_TRUE(loginUsernameErrorText(state));
    state.loginType = LoginType::googleOauth;
    EXPECT_FALSE(loginUsernameErrorText(state));
    state.loginType = LoginType::credentials;
    state.username = Username::pure("abc");
    EXPECT_FALSE(loginUsernameErrorText(state));
}

TEST_F(LoginViewTest, FormAlertOnlyForANewFailureState)
{
    LoginState failed;
    failed.formStatus = FormzSubmissionStatus::failure;
    failed.error = "wrong password";
    // The decision compares the previous state with the new one: default to failure is due, while
    // the same failure twice is not.
    EXPECT_TRUE(loginFormAlertDue(LoginState {}, failed));
    EXPECT_FALSE(loginFormAlertDue(failed, failed));
    EXPECT_EQ(loginFailureText(failed), "wrong password");
    // Without an error text of its own, a failure falls back to the general wording.
    failed.error.reset();
    EXPECT_EQ(loginFailureText(failed), "Authentication failure");
}

TEST_F(LoginViewTest, AccountListShowsEmptyAndDisabledProjects)
{
    // One account per rule: the first has no SIP numbers, the second has a number but is disabled,
    // and the third has two departments whose names are joined with a comma.
    view.render(accountsState({ account(1, true, {}), account(2, false, { "201" }),
        account(3, true, { "301", "302" }, { { 1, "Sales" }, { 2, "Support" } }) }));
    ASSERT_TRUE(view.showsAccounts());
    QStringList texts;
    for (auto *label : view.accountList()->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("No sip accounts"));
    EXPECT_TRUE(texts.contains("You can not use this SIP account"));
    EXPECT_TRUE(texts.contains("Sales, Support"));
    sent.clear();
    // The answer is true although no event follows, so the return value does not tell whether an
    // account was picked.
    EXPECT_TRUE(view.tapAccount(2, "201"));
    EXPECT_TRUE(sent.empty()); // a project without the product cannot be chosen
}

TEST_F(LoginViewTest, CardTapSendsThePickedAccount)
{
    // Which submission follows (credentials or identity provider) and whether a
    // selection is already being processed is the state object's decision.
    view.render(accountsState({ account(3, true, { "301", "302" }) }));
    sent.clear();
    ASSERT_TRUE(view.tapAccount(3, "302"));
    ASSERT_EQ(sent.size(), 1u);
    // std::get throws if the event has another type, so a wrong event fails the test as well.
    EXPECT_EQ(std::get<LoginAccountPicked>(sent[0]).option, (LoginAccountOption { 3, "302" }));
}

TEST_F(LoginViewTest, AccountListFailureAlertsOncePerNewState)
{
    auto failed = accountsState({ account(3, true, { "301" }) });
    failed.formStatus = FormzSubmissionStatus::failure;
    failed.error = "Please provide correct account";
    EXPECT_TRUE(loginFormAlertDue(accountsState({ account(3, true, { "301" }) }), failed));
    EXPECT_FALSE(loginFormAlertDue(failed, failed)); // e.g. drawn again after a resize
    auto *host = new SnackBarHost(&view); // the window's host, as the main window has one
    view.show();
    ASSERT_EQ(SnackBarHost::of(&view), host);
    int shown = 0;
    // Counts only changes that leave a bar showing; a bar that goes away is not counted.
    QObject::connect(host, &SnackBarHost::changed, &view, [&] {
        if (host->isShowing())
            ++shown;
    });
    view.render(failed);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    // The width grows from 400 to 600 and then shrinks to 320; neither redraw may raise the same
    // failure again.
    view.resize(600, 710);
    QCoreApplication::processEvents();
    view.resize(320, 710);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
}

TEST_F(LoginViewTest, FormKeepsItsPlaceWhenAnErrorAppears)
{
    view.show();
    // Layouts are applied while events are processed, so a position read earlier could be out of
    // date.
    QCoreApplication::processEvents();
    // Measured in the view's coordinates, so a shift in any layout between the button and the view
    // shows up. An error line that took up room only while visible would push the button down.
    const int before = view.loginButton()->mapTo(&view, QPoint()).y();
    LoginState state;
    state.password = Password::dirty("short");
    view.render(state);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.passwordField()->errorText());
    EXPECT_EQ(view.loginButton()->mapTo(&view, QPoint()).y(), before);
}

TEST_F(LoginViewTest, BusyFormHidesBothButtons)
{
    LoginState state;
    state.formStatus = FormzSubmissionStatus::inProgress;
    view.render(state);
    // isHidden reports an explicit hide. The view is never shown here, so isVisible would be false
    // for its buttons in any state.
    EXPECT_TRUE(view.loginButton()->isHidden());
    EXPECT_TRUE(view.googleButton()->isHidden());
}

} // namespace
