/*
 * Feeds authentication statuses into QorApp and checks which route its navigator ends on. The
 * fixture supplies plain labels as the login and core pages and shortens the signed-out delay, so
 * no service or real page is needed. A signed-in status changes the route within the call, whereas
 * a signed-out one does so only after the delay, so those tests must run the event loop before
 * they look. Route changes are also gathered in a list, to show when nothing happened.
 */
#include "qor_app.h"
#include "repositories/authentication_status.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <gtest/gtest.h>

using namespace telvana;
using namespace std::chrono_literals;

namespace
{

class QorAppTest : public ::testing::Test
{
protected:
    QorAppTest()
        : app(QorApp::Routes { [] {
                                  auto *page = new QLabel(QStringLiteral("login"));
                                  return page;
                              },
            [] { return new QLabel(QStringLiteral("core")); } })
    {
        app.resize(400, 710);
        // Short enough to keep the tests quick, yet long enough to see that the route has not
        // changed right after the call.
        app.setSignedOutDelay(40ms);
        QObject::connect(&app, &QorApp::routeChanged, [this](const QString &route) { routes << route; });
    }

    // Runs the event loop until the route is current or the bound passes.
    bool waitForRoute(const QString &route, int boundMs = 2000)
    {
        QElapsedTimer timer;
        timer.start();
        // Each turn handles events for at most about 10 ms, so the bound is checked regularly. The
        // route is read once more after the loop, so a change in the last turn still counts.
        while (app.navigator()->currentRouteName() != route && timer.elapsed() < boundMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return app.navigator()->currentRouteName() == route;
    }
    // Keeps the event loop running for the whole time, unlike waitForRoute(), which stops early.
    // It serves to show that a pending timer changes nothing.
    void spin(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QorApp app;
    QStringList routes;
};

TEST_F(QorAppTest, StartsOnTheSplashPage)
{
    EXPECT_EQ(app.navigator()->currentRouteName(), "/");
    EXPECT_EQ(app.navigator()->currentPage()->objectName(), "SplashPage");
}

TEST_F(QorAppTest, SignedOutOpensTheSignInPageOnlyAfterTheDelayWithoutAlert)
{
    app.onAuthenticationStatus(AuthenticationStatus::unauthenticated);
    EXPECT_EQ(app.navigator()->currentRouteName(), "/"); // not at once
    ASSERT_TRUE(waitForRoute("/login"));
    EXPECT_EQ(app.navigator()->depth(), 1);
    EXPECT_FALSE(app.navigator()->snackBarHost()->isShowing());
}

TEST_F(QorAppTest, AuthenticatedReplacesTheWholeStackAtOnce)
{
    // Puts a second route above the splash page, so that the check below proves that the whole
    // stack is replaced and not just its top entry.
    app.navigator()->pushNamed("/login");
    app.onAuthenticationStatus(AuthenticationStatus::authenticated);
    EXPECT_EQ(app.navigator()->currentRouteName(), "/core");
    EXPECT_EQ(app.navigator()->routeNames(), QStringList { "/core" });
    EXPECT_FALSE(app.navigator()->canPop());
}

TEST_F(QorAppTest, ConflictSignOutShowsThePersistentAlertWithTheSupportLink)
{
    // Signing in first makes this a sign-out from a running session, with /core as the route that
    // has to go.
    app.onAuthenticationStatus(AuthenticationStatus::authenticated);
    app.onAuthenticationStatus(AuthenticationStatus::conflictUnauthenticated);
    ASSERT_TRUE(waitForRoute("/login"));
    EXPECT_EQ(app.navigator()->routeNames(), QStringList { "/login" });
    auto *bars = app.navigator()->snackBarHost();
    ASSERT_TRUE(bars->isShowing());
    EXPECT_TRUE(bars->current()->message.startsWith(
        "Your SIP account is logged in from another device. If it wasn\u2019t you"));
    // An idle timer means that no automatic hiding is scheduled.
    EXPECT_FALSE(bars->hideTimer().isActive()); // stays until dismissed
}

TEST_F(QorAppTest, AlertTextsOfTheSignedOutStatuses)
{
    // An ordinary sign-out has no text at all, which is why no alert appears in that case.
    EXPECT_FALSE(QorApp::signedOutAlertText(AuthenticationStatus::unauthenticated));
    EXPECT_TRUE(QorApp::signedOutAlertText(AuthenticationStatus::projectNoActive)->endsWith("administrator or "));
    EXPECT_TRUE(QorApp::signedOutAlertText(AuthenticationStatus::conflictUnauthenticated)->endsWith("contact "));
}

TEST_F(QorAppTest, SignInDuringTheWaitIsNotFollowedByTheSignInPage)
{
    app.onAuthenticationStatus(AuthenticationStatus::unauthenticated);
    // Arrives within the 40 ms delay started by the line above and must cancel the pending move to
    // the sign-in page.
    app.onAuthenticationStatus(AuthenticationStatus::authenticated);
    EXPECT_EQ(app.navigator()->currentRouteName(), "/core");
    // 150 ms is more than three times the 40 ms delay, so a move that was not cancelled would have
    // shown by now.
    spin(150); // well past the delay
    EXPECT_EQ(app.navigator()->currentRouteName(), "/core");
}

TEST_F(QorAppTest, RepeatedStatusChangesNothing)
{
    app.onAuthenticationStatus(AuthenticationStatus::authenticated);
    // The first sign-in has itself reported a route change; only what the repeated status causes
    // is of interest.
    routes.clear();
    app.onAuthenticationStatus(AuthenticationStatus::authenticated);
    EXPECT_TRUE(routes.isEmpty());
    // A status that is neither signed in nor signed out leaves the current page in place.
    app.onAuthenticationStatus(AuthenticationStatus::progress);
    EXPECT_EQ(app.navigator()->currentRouteName(), "/core");
}

} // namespace
