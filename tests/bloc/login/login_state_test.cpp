/*
 * Checks that login state equality covers the listed fields by applying one small change at a time
 * to default states and comparing the results.
 */
#include "bloc/login/login_state.h"

#include <functional>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Every field takes part in equality: a state object never drops a new state
// as "equal" when only one field changed.
TEST(LoginState, EveryFieldCountsInEquality)
{
    // Setting accounts to an empty list must also count as a change, so a state with no account
    // list differs from one whose list has no entries.
    const std::pair<const char *, std::function<void(LoginState &)>> changes[] = {
        { "status", [](LoginState &s) { s.status = LoginStatus::accounts; } },
        { "formStatus", [](LoginState &s) { s.formStatus = FormzSubmissionStatus::failure; } },
        { "username", [](LoginState &s) { s.username = Username::dirty("anna.petrova"); } },
        { "password", [](LoginState &s) { s.password = Password::dirty("demo-password"); } },
        { "loginType", [](LoginState &s) { s.loginType = LoginType::googleOauth; } },
        { "error", [](LoginState &s) { s.error = QStringLiteral("Authentication failure"); } },
        { "accounts", [](LoginState &s) { s.accounts = QList<Account> {}; } },
        { "loginAccountOption",
            [](LoginState &s) {
                s.loginAccountOption = LoginAccountOption { 4021, "anna_1001" };
            } },
    };
    // Two default states get the same change: the result must differ from the default but equal
    // its twin, so an equality that always answers "different" would fail too.
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        LoginState changed;
        change(changed);
        EXPECT_NE(changed, LoginState {});
        LoginState same;
        change(same);
        EXPECT_EQ(changed, same);
    }
}

} // namespace
