// What the start-up wires together and how it closes what it made.
#include "../../bloc/login/sign_in_fixture.h"
#include "app/app_internet_connection_checker.h"
#include "app/app_paths.h"
#include "app_identity.h"
#include "bloc/authentication/authentication_bloc.h"
#include "bootstrap.h"
#include "data_providers/client_ip_data_provider.h"
#include "qor_app.h"
#include "support/await.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QSettings>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

TEST(StartupWiring, ConnectivityNoticesAskTheServiceForTheClientIp)
{
    InProcessSimulator simulator;
    AppInternetConnectionChecker checker;
    // Only the calls made by this test may cause a lookup; a real network change on the machine
    // would add requests and spoil the counts.
    checker.setFollowSystemNotices(false);
    // Points the lookup at the simulator inside this process, so the request can be read back and
    // the answer chosen.
    connectClientIp(
        checker, std::make_shared<ClientIpDataProvider>(nullptr, ApiEndpoints::withOrigin(simulator.url({}))));
    int ipChanges = 0;
    auto listener = std::make_shared<const InternetConnectionListener>(
        InternetConnectionListener { .onIPAddressChanged = [&] { ++ipChanges; } });
    // The test holds on to the listener, because the same pointer is needed to remove it at the
    // end. Its callback refers to a local counter and must not outlast this function.
    checker.addListener(listener);

    waitOrThrow(checker.onNetworkChange(QStringLiteral("wifi")));
    EXPECT_EQ(simulator.lastRequest().value("rpcMethod", std::string()), "getClientIP");
    EXPECT_EQ(checker.currentClientIp(), QStringLiteral("127.0.0.1"));
    // The first address is stored without a notice, since there is no earlier one it could differ
    // from.
    EXPECT_EQ(ipChanges, 0); // nothing known before

    simulator.script({ { "method", "getClientIP" }, { "times", 1 }, { "result", "203.0.113.7" } });
    waitOrThrow(checker.onNetworkChange(QStringLiteral("ethernet")));
    EXPECT_EQ(checker.currentClientIp(), QStringLiteral("203.0.113.7"));
    EXPECT_EQ(ipChanges, 1);
    checker.removeListener(listener);
}

TEST(StartupWiring, ApplicationHasItsNamesIconAndThemeWithoutMovingItsData)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    // Taken before the names are set. Qt builds its standard data paths from the organisation and
    // application names, so a folder that followed them would move here and earlier data would no
    // longer be found.
    const QString dataBefore = appDataFolder();
    applyApplicationIdentity(*app);
    EXPECT_EQ(QCoreApplication::organizationName(), "Telvana");
    EXPECT_EQ(QCoreApplication::applicationName(), "telvana");
    // Qt puts this text into the path when no organisation name is set.
    EXPECT_FALSE(QSettings().fileName().contains("Unknown Organization")) << QSettings().fileName().toStdString();
    EXPECT_TRUE(QSettings().fileName().endsWith("/Telvana/telvana.conf")) << QSettings().fileName().toStdString();
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(QApplication::font().family(), "Roboto");
    EXPECT_EQ(QLabel().font().family(), "Roboto"); // widgets take the theme's font
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(39, 106, 196, 128));
    // The store stays where earlier runs left it.
    EXPECT_EQ(appDataFolder(), dataBefore);
    EXPECT_EQ(appDataFolder(), qEnvironmentVariable("XDG_DATA_HOME") + "/telvana");
}

TEST(StartupWiring, ShutdownClosesTheRootStateObjectsBeforeTheRegistryGoes)
{
    qputenv("TELVANA_NO_SLEEP_HELPER", "1");
    SignInFixture fixture;
    auto storage = std::make_shared<MemoryStorage>();
    // Becomes null when the object is destroyed, so the test can see the destruction without
    // owning the object.
    QPointer<QObject> bloc;
    {
        StartedApplication started;
        // The test keeps a second reference, so the storage can still be asked for its flush count
        // after shutdown() has let go of its own.
        started.storage = storage;
        started.window = std::make_unique<MainWindow>();
        // The window is the parent and owns this object, so the plain pointer in started must not
        // be deleted separately and has to be cleared when the window goes.
        started.root = new QorApp(
            QorApp::Routes { [] { return new QWidget; }, [] { return new QWidget; } }, started.window.get());
        started.root->setSignedOutDelay(std::chrono::milliseconds(0));
        started.root->setAuthenticationBloc(
            createBloc<AuthenticationBloc>(fixture.repository, fixture.lifecycle, fixture.internet));
        bloc = started.root->authenticationBloc();
        ASSERT_TRUE(bloc);
        // A refresh is still running when the process ends.
        started.root->authenticationBloc()->add(AuthenticationRefreshUser {});
        // Has to cope with the refresh queued just before. The fixture's repository is still alive
        // at this point, so the state object can end its work and its listening before it is
        // destroyed.
        shutdown(started);
        EXPECT_FALSE(bloc); // closed, then destroyed
        EXPECT_FALSE(started.window);
        EXPECT_EQ(started.root, nullptr);
        EXPECT_FALSE(started.storage);
        // Exactly one flush: the stored data is written out at the end, and not repeated for each
        // object that is closed.
        EXPECT_EQ(storage->flushes, 1);
    }
    // The repository outlives the state object and has no listener left: a
    // new one may listen again.
    auto again = createBloc<AuthenticationBloc>(fixture.repository, fixture.lifecycle, fixture.internet);
    // Reaching this status shows that the new object receives the repository's reports.
    EXPECT_TRUE(waitUntil([&] { return again->state().status == AuthenticationStatus::unauthenticated; }));
    waitOrThrow(again->close());
}

} // namespace
