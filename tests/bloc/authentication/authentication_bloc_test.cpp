/*
 * Follows the sign-in status from the stored user and the repository into AuthenticationBloc.
 * SignInFixture supplies the repository, user store, lifecycle and connectivity sources and a
 * simulated service, and createBloc() builds the state object and starts its listening. Statuses
 * arrive through the event loop, so the tests wait for a state instead of reading it at once.
 * Objects made by createBloc() are closed and awaited while their fixture is still alive.
 */
#include "../login/sign_in_fixture.h"
#include "bloc/authentication/authentication_bloc.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Signs the demo employee in through the repository, as the sign-in page does.
void storeDemoUser(SignInFixture &fixture)
{
    // The steps depend on each other: login() yields the accounts, authSips() uses the first
    // account and its first SIP entry to obtain the SIP password, and the stored user combines
    // them.
    const QList<Account> accounts
        = waitOrThrow(fixture.repository->login("anna.petrova", "demo-password", LoginType::credentials));
    // front() requires a non-empty list, so this relies on the demo login having at least one
    // account with at least one SIP entry.
    const Account &account = accounts.front();
    const QString sipPassword = waitOrThrow(fixture.repository->authSips("anna.petrova", "demo-password",
        { account.sipForQor.front() }, LoginType::credentials, account.id, account.vrokId));
    // Only the user store is filled and authorization() is not called, so a state object created
    // afterwards has to find the user at its start.
    fixture.user->setUser(User::fromAccount(account, OnlineStatus(), "anna.petrova", "demo-password", sipPassword,
        account.sipForQor.front(), std::nullopt, std::nullopt, std::nullopt, LoginType::credentials));
}

// Collects the statuses emitted after its construction; the one already held is not replayed. The
// callback captures this, so a Recorder must stay where it was built.
struct Recorder {
    explicit Recorder(AuthenticationBloc &bloc)
    {
        bloc.subscribe(&context, [this](const AuthenticationState &state) { statuses.push_back(state.status); });
    }
    QObject context;
    std::vector<AuthenticationStatus> statuses;
};

TEST(AuthenticationBloc, StartWithoutStoredUserIsUnauthenticatedOnceAndSendsNothing)
{
    SignInFixture fixture;
    auto bloc = createBloc<AuthenticationBloc>(fixture.repository, fixture.lifecycle, fixture.internet);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == AuthenticationStatus::unauthenticated; }));
    // Subscribing only after the first unauthenticated status means that just a repeated one could
    // be recorded.
    Recorder recorder(*bloc);
    fixture.internet.notify(&InternetConnectionListener::onInternetOnline); // refresh: signs out locally again
    // The condition is never true, so this simply runs the event loop for 200 ms to give an
    // unwanted emission or request time to appear.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(recorder.statuses.empty()); // equal statuses emit nothing
    EXPECT_TRUE(fixture.simulator.sim.receivedRequests().empty());
    waitOrThrow(bloc->close());
}

TEST(AuthenticationBloc, StartWithStoredUserAndNoNetworkStaysAuthenticated)
{
    SignInFixture signIn;
    storeDemoUser(signIn);
    SignInFixture offline(false);
    // The second fixture plays a restart without network on the same stored data. The entries must
    // be copied before the state object is created, because it looks for the user when it starts.
    offline.storage->entries = signIn.storage->entries;
    auto bloc = createBloc<AuthenticationBloc>(offline.repository, offline.lifecycle, offline.internet);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == AuthenticationStatus::authenticated; }));
    waitUntil([] { return false; }, 500); // the refresh fails meanwhile
    EXPECT_EQ(bloc->state().status, AuthenticationStatus::authenticated);
    // A refresh that cannot reach the service must keep the stored user, unlike one the service
    // refuses.
    EXPECT_TRUE(offline.user->getUser());
    waitOrThrow(bloc->close());
}

TEST(AuthenticationBloc, LogoutSignsOut)
{
    SignInFixture fixture;
    storeDemoUser(fixture);
    auto bloc = createBloc<AuthenticationBloc>(fixture.repository, fixture.lifecycle, fixture.internet);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == AuthenticationStatus::authenticated; }));
    bloc->add(AuthenticationLogoutRequested {});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == AuthenticationStatus::unauthenticated; }));
    // The stored user has to go as well as the status, or the next start would be authenticated
    // again.
    EXPECT_FALSE(fixture.user->getUser());
    waitOrThrow(bloc->close());
}

TEST(AuthenticationBloc, RefreshRefusedByTheServiceSignsOut)
{
    SignInFixture fixture;
    storeDemoUser(fixture);
    // Only the password differs from the stored user, so the refresh presents credentials the
    // service no longer accepts.
    User user = *fixture.user->getUser();
    user.password = "changed-elsewhere";
    fixture.user->setUser(user);
    auto bloc = createBloc<AuthenticationBloc>(fixture.repository, fixture.lifecycle, fixture.internet);
    // The status may first be authenticated from the stored user; the wait ends only when the
    // refusal has been handled.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == AuthenticationStatus::unauthenticated; }));
    waitOrThrow(bloc->close());
}

TEST(AuthenticationBloc, ClosingLeavesTheSharedRepositoryWorking)
{
    SignInFixture fixture;
    auto first = createBloc<AuthenticationBloc>(fixture.repository, fixture.lifecycle, fixture.internet);
    ASSERT_TRUE(waitUntil([&] { return first->state().status == AuthenticationStatus::unauthenticated; }));
    waitOrThrow(first->close());
    // The first object is closed and also destroyed, so nothing of it can keep the repository's
    // statuses flowing for the second.
    first.reset();

    // The repository belongs to the registry: a later state object over it
    // still hears its statuses.
    auto second = createBloc<AuthenticationBloc>(fixture.repository, fixture.lifecycle, fixture.internet);
    ASSERT_TRUE(waitUntil([&] { return second->state().status == AuthenticationStatus::unauthenticated; }));
    const QList<Account> accounts
        = waitOrThrow(fixture.repository->login("anna.petrova", "demo-password", LoginType::credentials));
    const QString sipPassword = waitOrThrow(fixture.repository->authSips(
        "anna.petrova", "demo-password", { "anna_1001" }, LoginType::credentials, accounts.front().id, std::nullopt));
    // The repository receives the user together with the accounts, and the second object must pick
    // up the resulting status without being told directly.
    fixture.repository->authorization(
        User::fromAccount(accounts.front(), OnlineStatus(), "anna.petrova", "demo-password", sipPassword, "anna_1001",
            std::nullopt, std::nullopt, std::nullopt, LoginType::credentials),
        accounts);
    ASSERT_TRUE(waitUntil([&] { return second->state().status == AuthenticationStatus::authenticated; }));
    waitOrThrow(second->close());
}

TEST(AuthenticationBloc, ConstructionAloneListensToNothing)
{
    SignInFixture fixture;
    {
        // Built without createBloc(), so the second phase that registers listeners never runs.
        // Even after 100 ms of event loop the status is still the initial unknown.
        AuthenticationBloc bloc(fixture.repository, fixture.lifecycle, fixture.internet);
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(bloc.state().status, AuthenticationStatus::unknown);
    }
    // Nothing was registered: a state object made the proper way listens at once.
    auto bloc = createBloc<AuthenticationBloc>(fixture.repository, fixture.lifecycle, fixture.internet);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == AuthenticationStatus::unauthenticated; }));
    waitOrThrow(bloc->close());
}

} // namespace
