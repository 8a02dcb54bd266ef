#include "bloc/login/login_bloc.h"
#include "sign_in_fixture.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace {

class LoginBlocTest : public ::testing::Test {
protected:
    LoginBlocTest() { qputenv("TELVANA_NO_SLEEP_HELPER", "1"); }
    ~LoginBlocTest() override
    {
        if (bloc)
            waitOrThrow(bloc->close());
    }
    void start() { bloc = createBloc<LoginBloc>(fixture.repository, fixture.lifecycle, deepLinking); }
    void typeCredentials(const QString &login, const QString &password)
    {
        bloc->add(LoginUsernameChanged{login});
        bloc->add(LoginPasswordChanged{password});
    }

    SignInFixture fixture;
    AppDeepLinking deepLinking;
    std::unique_ptr<LoginBloc> bloc;
};

TEST_F(LoginBlocTest, ShortInputsSubmitNothing)
{
    start();
    typeCredentials("anna.", "demo-pa"); // five and seven characters
    const LoginState before = bloc->state();
    bloc->add(LoginSubmitted{});
    QCoreApplication::processEvents();
    EXPECT_EQ(bloc->state(), before);
    EXPECT_TRUE(fixture.simulator.sim.receivedRequests().empty());
}

TEST_F(LoginBlocTest, CredentialsThenSipAccountSignsIn)
{
    start();
    typeCredentials("  anna.petrova ", "demo-password");
    bloc->add(LoginSubmitted{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == LoginStatus::accounts; }));
    ASSERT_TRUE(bloc->state().accounts);
    EXPECT_EQ(bloc->state().formStatus, FormzSubmissionStatus::success);

    bloc->add(LoginAccountSelectChanged{{4021, "anna_1001"}});
    bloc->add(LoginAccountSelectSubmit{});
    ASSERT_TRUE(waitUntil([&] { return fixture.user->getUser().has_value(); }));
    const User user = *fixture.user->getUser();
    EXPECT_EQ(user.qorSip, "anna_1001");
    EXPECT_EQ(user.qorPassword, "demo-sip-1001");
    EXPECT_EQ(user.loginType, LoginType::credentials);
}

TEST_F(LoginBlocTest, WrongPasswordReturnsToTheFormWithTheError)
{
    start();
    typeCredentials("anna.petrova", "wrong-password");
    bloc->add(LoginSubmitted{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().formStatus == FormzSubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().status, LoginStatus::form);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_FALSE(bloc->state().error->isEmpty());
}

TEST_F(LoginBlocTest, RefusedSelectionClearsItAndStaysOnTheList)
{
    start();
    typeCredentials("anna.petrova", "demo-password");
    bloc->add(LoginSubmitted{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == LoginStatus::accounts; }));
    bloc->add(LoginAccountSelectChanged{{9999, "nobody"}});
    bloc->add(LoginAccountSelectSubmit{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().formStatus == FormzSubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().status, LoginStatus::accounts);
    EXPECT_EQ(bloc->state().error, "Please provide correct account");
    EXPECT_FALSE(bloc->state().loginAccountOption);
    EXPECT_FALSE(fixture.user->getUser());
}

TEST_F(LoginBlocTest, ResetGivesTheInitialState)
{
    start();
    typeCredentials("anna.petrova", "demo-password");
    bloc->add(LoginReset{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state() == LoginState{}; }));
}

} // namespace
