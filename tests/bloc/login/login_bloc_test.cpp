/*
 * Drives the login bloc through its events against the simulator, by typed credentials and by an
 * identity provider's page. Both ways lead to a list of SIP accounts, and choosing one stores the
 * signed-in user. Every test calls `start()` first, because the bloc does not exist before it,
 * then adds events and waits until the state or the stored user changes. No browser is involved:
 * the fixture's opener records the address the bloc wanted to open, and `returnLinkFor` turns it
 * into the link that deep linking hands back. Negative checks read the simulator's request log.
 */
#include "app/app_config.h"
#include "app/prod_stage.h"
#include "bloc/login/login_bloc.h"
#include "sign_in_fixture.h"
#include "support/await.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

class LoginBlocTest : public ::testing::Test
{
protected:
    LoginBlocTest()
    {
        qputenv("TELVANA_NO_SLEEP_HELPER", "1");
        appConfig().ensureInitialized(std::make_shared<ProdStage>());
    }
    ~LoginBlocTest() override
    {
        // The bloc is created in `start()`, not in the constructor, so it can still be null here.
        // Closing it in the destructor body lets it finish while the fixture and the deep linking
        // it uses are alive.
        if (bloc)
            waitOrThrow(bloc->close());
    }
    void start() { bloc = createBloc<LoginBloc>(fixture.repository, fixture.lifecycle, deepLinking); }
    void typeCredentials(const QString &login, const QString &password)
    {
        bloc->add(LoginUsernameChanged { login });
        bloc->add(LoginPasswordChanged { password });
    }

    // The identity provider's page for the request the sign-in opened, and
    // the return link of the employee `login` on it.
    QString returnLinkFor(const QString &login)
    {
        // With no page opened there is no link; callers assert that the result is not empty before
        // using it.
        if (fixture.opener.opened.isEmpty())
            return {};
        // The latest address counts, so after two sign-in requests the link belongs to the second.
        const QUrl address = fixture.opener.opened.back();
        simulator::HttpRequest request;
        request.method = "GET";
        request.path = address.path();
        request.query = QUrlQuery(address);
        // The page is taken straight from the simulator's request handler, without a network round
        // trip.
        const QString page = QString::fromUtf8(fixture.simulator.sim.handle(request).body);
        const QRegularExpression entry(QStringLiteral("data-login=\"%1\" href=\"([^\"]+)\"").arg(login));
        const auto match = entry.match(page);
        // The address is read from HTML, where & is written as &amp;. Left that way, the query
        // would hold a name such as `amp;state` and the state would not be found.
        return match.hasMatch() ? match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")) : QString();
    }
    // Counts logged requests by RPC method; those without one compare as an empty name and are
    // left out.
    int requestsOf(const char *method) const
    {
        int count = 0;
        for (const auto &request : fixture.simulator.sim.receivedRequests()) {
            if (request.value("rpcMethod", std::string()) == method)
                ++count;
        }
        return count;
    }

    SignInFixture fixture;
    AppDeepLinking deepLinking;
    std::unique_ptr<LoginBloc> bloc;
};

TEST_F(LoginBlocTest, ShortInputsSubmitNothing)
{
    start();
    typeCredentials("anna.", "demo-pa"); // five and seven characters
    // The snapshot is taken after typing, so the comparison covers only what the submission does.
    const LoginState before = bloc->state();
    bloc->add(LoginSubmitted {});
    // Lets queued work run, so that a request started by the submission would have its chance to
    // appear in the log.
    QCoreApplication::processEvents();
    EXPECT_EQ(bloc->state(), before);
    EXPECT_TRUE(fixture.simulator.sim.receivedRequests().empty());
}

TEST_F(LoginBlocTest, CredentialsThenSipAccountSignsIn)
{
    start();
    // The spaces around the login are deliberate: the sign-in has to succeed in spite of them.
    typeCredentials("  anna.petrova ", "demo-password");
    bloc->add(LoginSubmitted {});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == LoginStatus::accounts; }));
    ASSERT_TRUE(bloc->state().accounts);
    EXPECT_EQ(bloc->state().formStatus, FormzSubmissionStatus::success);

    // Selecting and submitting are separate events; the user is stored only after the second.
    bloc->add(LoginAccountSelectChanged { { 4021, "anna_1001" } });
    bloc->add(LoginAccountSelectSubmit {});
    ASSERT_TRUE(waitUntil([&] { return fixture.user->getUser().has_value(); }));
    const User user = *fixture.user->getUser();
    EXPECT_EQ(user.qorSip, "anna_1001");
    // The SIP password belongs to the chosen account and comes from the service; it is not the
    // password typed into the form.
    EXPECT_EQ(user.qorPassword, "demo-sip-1001");
    EXPECT_EQ(user.loginType, LoginType::credentials);
}

TEST_F(LoginBlocTest, WrongPasswordReturnsToTheFormWithTheError)
{
    start();
    typeCredentials("anna.petrova", "wrong-password");
    bloc->add(LoginSubmitted {});
    // The wait goes by the form status, because `status` is `form` both before the attempt and
    // after the failure.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().formStatus == FormzSubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().status, LoginStatus::form);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_FALSE(bloc->state().error->isEmpty());
}

TEST_F(LoginBlocTest, RefusedSelectionClearsItAndStaysOnTheList)
{
    start();
    typeCredentials("anna.petrova", "demo-password");
    bloc->add(LoginSubmitted {});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == LoginStatus::accounts; }));
    // An account that is not on the list, so the service refuses the selection.
    bloc->add(LoginAccountSelectChanged { { 9999, "nobody" } });
    bloc->add(LoginAccountSelectSubmit {});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().formStatus == FormzSubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().status, LoginStatus::accounts);
    EXPECT_EQ(bloc->state().error, "Please provide correct account");
    // The refused choice is dropped while the list stays open, so the employee can choose again
    // without typing the credentials anew.
    EXPECT_FALSE(bloc->state().loginAccountOption);
    EXPECT_FALSE(fixture.user->getUser());
}

TEST_F(LoginBlocTest, PickedAccountIsSubmittedOnceByTheListsLoginType)
{
    start();
    typeCredentials("anna.petrova", "demo-password");
    bloc->add(LoginSubmitted {});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == LoginStatus::accounts; }));
    // Unlike the select and submit pair, this single event both chooses the account and sends it.
    bloc->add(LoginAccountPicked { { 4021, "anna_1001" } });
    bloc->add(LoginAccountPicked { { 4021, "anna_1002" } }); // a second tap while the first is processed
    ASSERT_TRUE(waitUntil([&] { return fixture.user->getUser().has_value(); }));
    EXPECT_EQ(fixture.user->getUser()->qorSip, "anna_1001");
    // Checking the stored user alone would not reveal a second submission, so the requests are
    // counted too.
    EXPECT_EQ(requestsOf("qorApplicationAuthSips"), 1);
}

TEST_F(LoginBlocTest, IdentityProviderSignInRunsAgainstTheSimulator)
{
    start();
    bloc->add(RequestToGoogleSignIn {});
    ASSERT_TRUE(waitUntil([&] { return !fixture.opener.opened.isEmpty(); }));
    // The state sent in the address is the one the bloc keeps as pending; the returned link is
    // matched against it.
    const QString requestState = QUrlQuery(fixture.opener.opened.back()).queryItemValue("state");
    EXPECT_EQ(requestState, bloc->pendingOauthState());
    EXPECT_EQ(requestState.size(), 32);
    const QUrlQuery asked(fixture.opener.opened.back());
    EXPECT_EQ(asked.queryItemValue("code_challenge_method"), "S256");
    // An S256 challenge is a SHA-256 hash in base64url without padding: 256 bits at 6 bits a
    // character is 42.7, so 43 characters.
    EXPECT_EQ(asked.queryItemValue("code_challenge").size(), 43);

    const QString link = returnLinkFor("anna.petrova");
    ASSERT_FALSE(link.isEmpty());
    deepLinking.handleLink(link);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == LoginStatus::accounts; }));
    EXPECT_EQ(bloc->state().loginType, LoginType::googleOauth);
    EXPECT_TRUE(bloc->pendingOauthState().isEmpty()); // a code is taken once

    // Both accounts carry the id 4021, so the name decides which one is used: anna_1002 here,
    // anna_1001 in the credentials tests.
    bloc->add(LoginAccountPicked { { 4021, "anna_1002" } });
    ASSERT_TRUE(waitUntil([&] { return fixture.user->getUser().has_value(); }));
    EXPECT_EQ(fixture.user->getUser()->loginType, LoginType::googleOauth);
    EXPECT_EQ(fixture.user->getUser()->username, "anna_1002");
    EXPECT_EQ(fixture.user->getUser()->qorPassword, "demo-sip-1002");
}

TEST_F(LoginBlocTest, ACodeTakenByAnotherProgramIsWorthNothingWithoutTheVerifier)
{
    start();
    bloc->add(RequestToGoogleSignIn {});
    ASSERT_TRUE(waitUntil([&] { return !fixture.opener.opened.isEmpty(); }));
    const QString link = returnLinkFor("anna.petrova");
    ASSERT_FALSE(link.isEmpty());
    // Decoded fully, because the code goes to the repository directly and not back into an
    // address.
    const QString code = QUrlQuery(QUrl(link)).queryItemValue("code", QUrl::FullyDecoded);
    const QString nonce = QUrlQuery(fixture.opener.opened.back()).queryItemValue("nonce", QUrl::FullyDecoded);
    ASSERT_FALSE(code.isEmpty());
    // The program that caught the link has the code and even the nonce, but not the verifier.
    for (const QString &verifier : { QString(), QStringLiteral("a-guessed-verifier-of-the-right-length-0123456789") }) {
        // The page is asked again in each round, so the attempts do not use up `link`, which the
        // application needs afterwards. One round has no verifier; the other has a wrong one of 49
        // characters, within the 43 to 128 that PKCE allows, so its length is no reason to refuse
        // it.
        const QString taken = returnLinkFor("anna.petrova");
        const QString takenCode = QUrlQuery(QUrl(taken)).queryItemValue("code", QUrl::FullyDecoded);
        EXPECT_THROW(
            waitOrThrow(fixture.repository->login(takenCode, nonce, LoginType::googleOauth, verifier)), std::exception)
            << verifier.toStdString();
    }
    // The application itself, with its verifier, gets in.
    deepLinking.handleLink(link);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == LoginStatus::accounts; }));
    // A page asked without a challenge is refused by the identity provider.
    QUrl bare = fixture.opener.opened.back();
    QUrlQuery query(bare);
    // Only the two challenge items go; the rest of the request stays as the bloc built it, so the
    // refusal is due to their absence.
    query.removeQueryItem("code_challenge");
    query.removeQueryItem("code_challenge_method");
    bare.setQuery(query);
    simulator::HttpRequest request;
    request.method = "GET";
    request.path = bare.path();
    request.query = QUrlQuery(bare);
    EXPECT_EQ(fixture.simulator.sim.handle(request).status, 400);
}

TEST_F(LoginBlocTest, EachRequestHasItsOwnStateAndAStrangeStateIsRefused)
{
    start();
    bloc->add(RequestToGoogleSignIn {});
    ASSERT_TRUE(waitUntil([&] { return fixture.opener.opened.size() == 1; }));
    // Kept before the second request replaces the pending state; it serves below as a state that
    // was once valid.
    const QString first = bloc->pendingOauthState();
    bloc->add(RequestToGoogleSignIn {});
    ASSERT_TRUE(waitUntil([&] { return fixture.opener.opened.size() == 2; }));
    EXPECT_NE(bloc->pendingOauthState(), first);

    // The code of the page, returned with the earlier request's state.
    QString link = returnLinkFor("anna.petrova");
    ASSERT_FALSE(link.isEmpty());
    QUrl url(link);
    QUrlQuery query(url);
    // Adding an item does not replace one of the same name, so the current state is removed first;
    // otherwise the link would carry both.
    query.removeQueryItem("state");
    query.addQueryItem("state", first);
    url.setQuery(query);
    deepLinking.handleLink(url.toString());
    ASSERT_TRUE(waitUntil([&] { return bloc->state().formStatus == FormzSubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().error, "Authentication failure");
    EXPECT_EQ(bloc->state().status, LoginStatus::form);
    EXPECT_TRUE(bloc->state().username.value.isEmpty()); // the code never reached the form
    // The mismatch is noticed before anything is sent: the code is never exchanged for a list of
    // accounts.
    EXPECT_EQ(requestsOf("qorApplicationGetSips"), 0);
    // A refused link also ends the wait for one, so the bloc no longer keeps its handler.
    EXPECT_FALSE(bloc->holdsOauthHandler());
}

TEST_F(LoginBlocTest, FailuresShowTranslatedMessagesNotExceptionTexts)
{
    start();
    // The opener now refuses the address, so the sign-in fails before any page could return a
    // link.
    fixture.opener.accepts = false; // no browser took the page
    bloc->add(RequestToGoogleSignIn {});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().formStatus == FormzSubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().error, "Not found request error occurred");

    // The service refuses the credentials: its own message.
    typeCredentials("anna.petrova", "wrong-password");
    bloc->add(LoginSubmitted {});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().formStatus == FormzSubmissionStatus::failure; }));
    ASSERT_TRUE(bloc->state().error);
    EXPECT_FALSE(bloc->state().error->isEmpty());
    // The text comes from the service and has to be readable as it is, without an exception's type
    // name in it.
    EXPECT_FALSE(bloc->state().error->contains("Exception"));
}

TEST_F(LoginBlocTest, ResetGivesTheInitialState)
{
    start();
    typeCredentials("anna.petrova", "demo-password");
    bloc->add(LoginReset {});
    // The whole state is compared with a default one, so a typed login, password or status left
    // behind would make the wait fail.
    ASSERT_TRUE(waitUntil([&] { return bloc->state() == LoginState {}; }));
}

} // namespace
