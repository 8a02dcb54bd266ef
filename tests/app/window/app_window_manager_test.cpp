/*
 * Drives a real MainWindow through AppWindowManager and checks what arrives at the widget: size,
 * limits, flags, visibility and close requests. The manager acts on the window only after
 * setWindowHost() and a completed ensureInitialized(), in that order. Settings then go through
 * setupWindowSize(), which also shows the window. The last test leaves the manager out and checks
 * that visibility changes reach the shared lifecycle object.
 */
#include "app/app_lifecycle.h"
#include "app/app_window_manager.h"
#include "support/await.h"
#include "ui/main_window.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// setupWindowSize() accepts this type although it is local to this file, so the manager is not
// tied to one settings class.
struct Settings { // the three fields of the application settings that size the window
    double appWidth = 400.0;
    double appHeight = 710.0;
    bool alwaysOnTop = true;
};

class WindowManagerTest : public ::testing::Test
{
protected:
    // The host has to be set first, because initialisation throws without one. This is not done in
    // SetUp(), since two tests need to see the manager before it is initialised.
    void start()
    {
        manager.setWindowHost(&window);
        test::waitOrThrow(manager.ensureInitialized());
    }

    // Members are destroyed in reverse order, so the window outlives the manager that was given
    // its address.
    MainWindow window;
    AppWindowManager manager;
};

TEST_F(WindowManagerTest, RequestsBeforeInitialisationDoNothing)
{
    // The host is set here, so the missing initialisation alone explains why the calls have no
    // effect.
    manager.setWindowHost(&window);
    manager.setupWindowSize(Settings {});
    manager.show();
    manager.setAlwaysOnTop(true);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isAlwaysOnTop());
    EXPECT_EQ(manager.getSize(), std::nullopt);
}

TEST_F(WindowManagerTest, InitialisationNeedsAWindow)
{
    EXPECT_THROW(test::waitOrThrow(manager.ensureInitialized()), std::runtime_error);
    EXPECT_FALSE(manager.initialized());
    // The same manager is used again: a failed attempt must not prevent a later one from
    // succeeding.
    start();
    EXPECT_TRUE(manager.initialized());
}

TEST_F(WindowManagerTest, DefaultSettingsOpenTheWindowAt400x710AlwaysOnTop)
{
    start();
    manager.setupWindowSize(Settings {});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.QWidget::size(), QSize(400, 710));
    EXPECT_EQ(window.minimumSize(), QSize(320, 568));
    EXPECT_EQ(window.maximumSize(), QSize(600, 800));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Telvana"));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(manager.getSize(), QSize(400, 710));
}

TEST_F(WindowManagerTest, StoredSizeAndFlagAreAppliedWithinTheLimits)
{
    start();
    // The fractional width 350.4 becomes 350 whole pixels, and both values already lie within the
    // limits.
    manager.setupWindowSize(Settings { 350.4, 600.0, false });
    EXPECT_EQ(window.QWidget::size(), QSize(350, 600));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Each dimension is limited on its own: width 1000 drops to the maximum 600, height 100 rises
    // to the minimum 568.
    manager.setupWindowSize(Settings { 1000.0, 100.0, true });
    EXPECT_EQ(window.QWidget::size(), QSize(600, 568));
    EXPECT_TRUE(window.isAlwaysOnTop());
}

TEST_F(WindowManagerTest, AMaximisedWindowIsRestoredBeforeSizing)
{
    start();
    window.showMaximized();
    manager.setupWindowSize(Settings {});
    EXPECT_FALSE(window.QWidget::isMaximized());
    EXPECT_EQ(window.QWidget::size(), QSize(400, 710));
}

TEST_F(WindowManagerTest, ShowBringsBackAMinimisedWindow)
{
    start();
    manager.setupWindowSize(Settings {});
    window.showMinimized();
    // If the platform did not minimise the window, the checks after show() would prove nothing, so
    // the test stops here.
    ASSERT_TRUE(window.QWidget::isMinimized());
    manager.show();
    EXPECT_FALSE(window.QWidget::isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.QWidget::size(), QSize(400, 710));
}

TEST_F(WindowManagerTest, AlwaysOnTopCanBeSwitchedWhileShown)
{
    start();
    manager.setupWindowSize(Settings {});
    // Qt hides a widget when its window flags are changed, so visibility is checked after each
    // switch.
    manager.setAlwaysOnTop(false);
    EXPECT_FALSE(window.isAlwaysOnTop());
    EXPECT_TRUE(window.isVisible());
    manager.setAlwaysOnTop(true);
    EXPECT_TRUE(window.isAlwaysOnTop());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(WindowManagerTest, PreventCloseTurnsACloseRequestIntoASignal)
{
    start();
    manager.setupWindowSize(Settings {});
    QSignalSpy requests(&manager, &AppWindowManager::closeRequested);
    manager.setPreventClose(true);
    window.QWidget::close(); // the title bar's close button
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(requests.count(), 1);

    // Prevention is still switched on here, yet the manager's own close() goes through.
    manager.close(); // the application closes it on purpose
    EXPECT_FALSE(window.isVisible());

    manager.show();
    manager.setPreventClose(false);
    window.QWidget::close();
    EXPECT_FALSE(window.isVisible());
    // The count stays at 1: neither the manager's close() nor the unprevented close raised a
    // request.
    EXPECT_EQ(requests.count(), 1);
}

TEST(MainWindowLifecycle, TheWindowsVisibilityReachesTheLifecycleWatcher)
{
    test::waitOrThrow(appLifecycle().ensureInitialized());
    MainWindow window;
    window.show();
    ASSERT_TRUE(appLifecycle().state().has_value());
    // Comparing only against hidden keeps the test independent of whether the platform gives the
    // window focus.
    EXPECT_NE(appLifecycle().state(), AppLifecycleState::hidden);
    window.showMinimized();
    EXPECT_EQ(appLifecycle().state(), AppLifecycleState::hidden);
    window.showNormal();
    EXPECT_NE(appLifecycle().state(), AppLifecycleState::hidden);
    window.hide();
    EXPECT_EQ(appLifecycle().state(), AppLifecycleState::hidden);
}

} // namespace
