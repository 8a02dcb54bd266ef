/*
 * Exercises Navigator as a stack of routes: pushing, popping, replacing, removing, dialogs and
 * sheets, the ways back, the page banner and the room kept for snack bars. The fixture registers
 * three routes whose builders count their calls and remember the page they made, so a test can
 * tell a rebuilt page from a kept one. Route names and depth are read straight after an action,
 * while a check that a page is gone first delivers the pending deletions. The last test stands
 * outside the fixture because it destroys the navigator itself and watches the order in which its
 * pages go.
 */
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"
#include "ui/notifications/snackbars.h"
#include "ui/widgets/simple_page.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using telvana::Navigator;

namespace
{

// Carries out pending deleteLater() calls, which otherwise wait for an event loop that a test body
// does not run in. A QPointer to a removed page could still be set if it were checked without
// this.
void flushDeletes()
{
    // A null receiver means every object of this thread; other kinds of posted events stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// GoogleTest makes a new fixture for each test, so the stack starts empty and the build counts
// start at zero.
class NavigatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The banner test expects a banner 400 wide, so its numbers depend on this size.
        navigator.resize(400, 710);
        for (const char *name : { "/", "/login", "/core" }) {
            // The builder runs later, on each push, so it captures the pointer by value; the
            // string literal behind it lives as long as the program.
            navigator.registerRoute(QString::fromLatin1(name), [this, name] {
                // QHash inserts 0 for a new key, so the first build leaves 1 here.
                ++built[QString::fromLatin1(name)];
                auto *page = new QLabel(QString::fromLatin1(name));
                // Only the newest page of a name is kept; building the same route again overwrites
                // the pointer to the earlier page.
                pages[QString::fromLatin1(name)] = page;
                return page;
            });
        }
        // isVisible() is true only when every ancestor is shown too, so the visibility checks need
        // the navigator on screen.
        navigator.show();
    }
    Navigator navigator;
    QHash<QString, int> built;
    // QPointer turns null when its label is destroyed, which is how the tests see that a page is
    // gone.
    QHash<QString, QPointer<QLabel>> pages;
};

TEST_F(NavigatorTest, PagesAreBuiltOnPushAndDestroyedOnPop)
{
    ASSERT_TRUE(navigator.pushNamed(QStringLiteral("/")));
    ASSERT_TRUE(navigator.pushNamed(QStringLiteral("/login")));
    EXPECT_EQ(navigator.routeNames(), (QStringList { QStringLiteral("/"), QStringLiteral("/login") }));
    EXPECT_EQ(navigator.currentPage(), pages[QStringLiteral("/login")]);
    // The covered page is hidden but still alive, and the pop below shows that same page again
    // without building it anew.
    EXPECT_FALSE(pages[QStringLiteral("/")]->isVisible());
    EXPECT_TRUE(navigator.pop());
    flushDeletes();
    EXPECT_TRUE(pages[QStringLiteral("/login")].isNull());
    EXPECT_TRUE(pages[QStringLiteral("/")]->isVisible());
    // The last route stays.
    EXPECT_FALSE(navigator.pop());
    EXPECT_EQ(navigator.depth(), 1);
    // An unknown name is refused and leaves the stack as it was.
    EXPECT_FALSE(navigator.pushNamed(QStringLiteral("/nowhere")));
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(NavigatorTest, ReplacingTheStackRemovesEveryRouteBelow)
{
    navigator.pushNamed(QStringLiteral("/"));
    navigator.pushNamed(QStringLiteral("/login"));
    // The spy is created after the two pushes, so it counts only the signals of replaceStack().
    QSignalSpy changed(&navigator, &Navigator::routesChanged);
    ASSERT_TRUE(navigator.replaceStack(QStringLiteral("/core")));
    flushDeletes();
    EXPECT_EQ(navigator.routeNames(), QStringList { QStringLiteral("/core") });
    EXPECT_TRUE(pages[QStringLiteral("/")].isNull());
    EXPECT_TRUE(pages[QStringLiteral("/login")].isNull());
    EXPECT_FALSE(navigator.canPop());
    // One replacement may emit the signal more than once; at least one is required.
    EXPECT_GE(changed.count(), 1);
    // Entering the route again builds a new page.
    navigator.replaceStack(QStringLiteral("/login"));
    // The first replacement above built the page once; leaving it for /login and coming back makes
    // the count 2.
    navigator.replaceStack(QStringLiteral("/core"));
    EXPECT_EQ(built[QStringLiteral("/core")], 2);
}

TEST_F(NavigatorTest, RemovesANamedRouteFromTheMiddle)
{
    navigator.pushNamed(QStringLiteral("/"));
    navigator.pushNamed(QStringLiteral("/login"));
    navigator.pushNamed(QStringLiteral("/core"));
    EXPECT_TRUE(navigator.removeRoute(QStringLiteral("/login")));
    flushDeletes();
    EXPECT_TRUE(pages[QStringLiteral("/login")].isNull());
    EXPECT_EQ(navigator.routeNames(), (QStringList { QStringLiteral("/"), QStringLiteral("/core") }));
    // The name is no longer on the stack, so a second removal reports false.
    EXPECT_FALSE(navigator.removeRoute(QStringLiteral("/login")));
    // Only the top route is exchanged: /, /core becomes /, /login.
    EXPECT_TRUE(navigator.pushReplacementNamed(QStringLiteral("/login")));
    EXPECT_EQ(navigator.routeNames(), (QStringList { QStringLiteral("/"), QStringLiteral("/login") }));
}

TEST_F(NavigatorTest, DialogsAndSheetsAreRoutesOverThePage)
{
    navigator.pushNamed(QStringLiteral("/core"));
    // The navigator destroys the content together with its route, so the test holds it through a
    // guarded pointer.
    QPointer<QLabel> dialog = new QLabel(QStringLiteral("dialog"));
    navigator.showDialog(dialog);
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.currentRouteKind(), Navigator::RouteKind::Dialog);
    // The page below stays visible under the dialog.
    EXPECT_TRUE(pages[QStringLiteral("/core")]->isVisible());
    EXPECT_TRUE(dialog->isVisible());
    // A press on the barrier outside the dialog closes it.
    QWidget *barrier = dialog->parentWidget();
    // The point (2, 2) lies in the barrier's corner, away from the small label.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(2, 2));
    flushDeletes();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(navigator.depth(), 1);

    QPointer<QLabel> sheet = new QLabel(QStringLiteral("sheet"));
    navigator.showBottomSheet(sheet, false);
    EXPECT_EQ(navigator.currentRouteKind(), Navigator::RouteKind::BottomSheet);
    // QRect::bottom() is top + height - 1, so a sheet touching the lower edge of a navigator 710
    // high ends at 709.
    EXPECT_EQ(sheet->geometry().bottom(), navigator.height() - 1);
    QTest::mouseClick(sheet->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(navigator.depth(), 2); // not dismissible by the barrier
    // The route is found by its content widget, and it closes although the barrier may not close
    // it.
    EXPECT_TRUE(navigator.closeRouteOf(sheet));
    flushDeletes();
    EXPECT_TRUE(sheet.isNull());
}

TEST_F(NavigatorTest, SimplePageShowsTheBackButtonOnlyWhenItCanClose)
{
    navigator.registerRoute(QStringLiteral("/settings"),
        [] { return new telvana::SimplePage(new QLabel(QStringLiteral("body")), QStringLiteral("Search")); });
    navigator.replaceStack(QStringLiteral("/settings"));
    auto *first = qobject_cast<telvana::SimplePage *>(navigator.currentPage());
    ASSERT_NE(first, nullptr);
    // isHidden() reads the button's own hidden state, so the result does not depend on whether the
    // window is on screen.
    EXPECT_TRUE(first->backButton()->isHidden());
    // The same name may be on the stack twice; each push builds a page of its own.
    navigator.pushNamed(QStringLiteral("/settings"));
    auto *second = qobject_cast<telvana::SimplePage *>(navigator.currentPage());
    EXPECT_FALSE(second->backButton()->isHidden());
    EXPECT_EQ(second->shownTitle(), QStringLiteral("Search"));
    second->backButton()->click();
    EXPECT_EQ(navigator.depth(), 1);

    int returned = 0;
    // With a handler the button is shown even though no navigator holds this page, and a click
    // calls the handler.
    telvana::SimplePage withHandler(nullptr, QStringLiteral("Search"), [&] { ++returned; });
    EXPECT_FALSE(withHandler.backButton()->isHidden());
    withHandler.backButton()->click();
    EXPECT_EQ(returned, 1);
}

// A screen that frames its page (settings, a contact, the insight page) shows
// the back arrow too, and every pushed page is left by Escape, Alt+Left and the
// mouse's back button; the first page and a page under a dialog are not.
TEST_F(NavigatorTest, EveryPushedPageHasAWayBack)
{
    // The SimplePage sits inside a plain widget, so the current page is not a SimplePage itself
    // and the loop below has to search its children.
    navigator.registerRoute(QStringLiteral("/framed"), [] {
        auto *screen = new QWidget;
        auto *layout = new QVBoxLayout(screen);
        layout->addWidget(new telvana::SimplePage(new QLineEdit, QStringLiteral("Settings")));
        return screen;
    });
    navigator.replaceStack(QStringLiteral("/core"));
    navigator.activateWindow();
    // Keyboard focus needs an active window, and the loop below puts the focus into a line edit.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator));
    QTest::keyClick(&navigator, Qt::Key_Escape);
    EXPECT_EQ(navigator.depth(), 1);

    enum class Way { arrow, escape, altLeft, mouseBack };
    // Each turn must end at /core alone, because the next one pushes its page on top of what is
    // left.
    for (Way way : { Way::arrow, Way::escape, Way::altLeft, Way::mouseBack }) {
        SCOPED_TRACE(int(way));
        ASSERT_TRUE(navigator.pushNamed(QStringLiteral("/framed")));
        auto *page = navigator.currentPage()->findChild<telvana::SimplePage *>();
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->backButton()->isHidden());
        auto *field = page->findChild<QLineEdit *>();
        // The line edit handles keys itself, so this checks that the ways back also work while the
        // user is typing.
        field->setFocus();
        switch (way) {
        case Way::arrow:
            page->backButton()->click();
            break;
        case Way::escape:
            QTest::keyClick(field, Qt::Key_Escape);
            break;
        case Way::altLeft:
            QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
            break;
        case Way::mouseBack:
            QTest::mousePress(field, Qt::BackButton);
            break;
        }
        EXPECT_EQ(navigator.routeNames(), QStringList { QStringLiteral("/core") });
    }

    // Under a dialog the keys leave the page where it is.
    ASSERT_TRUE(navigator.pushNamed(QStringLiteral("/framed")));
    navigator.showDialog(new QLabel(QStringLiteral("dialog")), false);
    QTest::keyClick(&navigator, Qt::Key_Escape);
    // The stack is /core, /framed and the dialog: Escape closed neither the dialog nor the page.
    EXPECT_EQ(navigator.depth(), 3);
}

// A page's own back action (a settings page saves first) is what the keys do.
TEST_F(NavigatorTest, TheKeysPressThePagesOwnBackArrow)
{
    int returned = 0;
    navigator.replaceStack(QStringLiteral("/core"));
    navigator.push(new telvana::SimplePage(new QLabel, QStringLiteral("About"), [&] { ++returned; }));
    // goBack() reports true because the page's arrow was pressed, although the handler pops
    // nothing and the depth stays 2.
    EXPECT_TRUE(navigator.goBack());
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(navigator.depth(), 2);
}

// The banner (the call bars) lies across the top of the pages over the first
// one, except the routes named, and under a dialog; the page lies below it.
TEST_F(NavigatorTest, PageBannerCoversThePagesOverTheFirstOne)
{
    auto *banner = new QLabel(QStringLiteral("A call"));
    banner->setFixedHeight(60);
    // Routes with a name in this list are shown without the banner.
    navigator.setPageBanner(banner, { QStringLiteral("CallView") });
    navigator.replaceStack(QStringLiteral("/core"));
    EXPECT_FALSE(navigator.isPageBannerShown());
    EXPECT_FALSE(banner->isVisible());

    navigator.pushNamed(QStringLiteral("/login"));
    EXPECT_TRUE(navigator.isPageBannerShown());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->geometry(), QRect(0, 0, 400, 60));
    QWidget *page = pages[QStringLiteral("/login")];
    // A page's own position is relative to its parent, so it is mapped to the navigator to compare
    // it with the banner's height.
    EXPECT_EQ(page->mapTo(&navigator, QPoint(0, 0)).y(), 60);

    navigator.showDialog(new QLabel(QStringLiteral("dialog")));
    EXPECT_TRUE(banner->isVisible());
    // The banner is still visible but no longer the widget hit at (10, 10), so a press there does
    // not reach it while the dialog is open.
    EXPECT_EQ(navigator.childAt(10, 10) == banner, false);

    navigator.pop();
    navigator.push(new QLabel(QStringLiteral("call screen")), QStringLiteral("CallView"));
    EXPECT_FALSE(banner->isVisible());
    // Uncovers /login, which shows the banner again; the next pop uncovers the first page, which
    // hides it.
    navigator.pop();
    EXPECT_TRUE(banner->isVisible());
    navigator.pop();
    EXPECT_FALSE(banner->isVisible());
}

// A page's row of keys (the call screen's hang-up key) stays clear of notices.
TEST_F(NavigatorTest, SnackBarsKeepClearOfThePagesKeys)
{
    navigator.replaceStack(QStringLiteral("/core"));
    auto *page = new QLabel(QStringLiteral("call screen"));
    navigator.push(page, QStringLiteral("CallView"));
    telvana::Navigator::setSnackBarClearance(page, 120);
    telvana::SnackBarAlert::show(page, QStringLiteral("Not implement"));
    // Lets posted layout work finish before the geometry is read.
    QCoreApplication::processEvents();
    // With a height of 710 and a clearance of 120 the host may reach down to 590 at most.
    EXPECT_LE(navigator.snackBarHost()->geometry().bottom(), navigator.height() - 120);
    navigator.pop();
    QCoreApplication::processEvents();
    // The clearance belongs to the page, so it ends with the pop and the host reaches the lower
    // edge again.
    EXPECT_EQ(navigator.snackBarHost()->geometry().bottom(), navigator.height() - 1);
}

} // namespace

// A page may rely on the pages below it until it is gone: going with the
// navigator, the newest page goes first, while the navigator is still whole.
TEST(NavigatorTeardown, PagesGoNewestFirstWhileTheNavigatorIsWhole)
{
    auto *navigator = new Navigator;
    QStringList gone;
    // Starts at -1 so that a handler that did not run cannot pass for a depth of 0.
    int depthSeenByTheRoot = -1;
    QLabel *root = nullptr;
    for (const char *name : { "/core", "CallView", "/settings" }) {
        auto *page = new QLabel(QString::fromLatin1(name));
        if (!root)
            root = page;
        // The handlers run inside the delete below, so the captured locals have to outlive the
        // navigator.
        QObject::connect(page, &QObject::destroyed, [&gone, name] { gone << QString::fromLatin1(name); });
        navigator->push(page, QString::fromLatin1(name));
    }
    // The root page asks the navigator on its way out, as the main page's
    // state objects' last reports reach the screens above it.
    QObject::connect(root, &QObject::destroyed, [&] {
        depthSeenByTheRoot = navigator->depth();
        EXPECT_EQ(Navigator::of(navigator), navigator);
    });
    delete navigator;
    EXPECT_EQ(gone, (QStringList { QStringLiteral("/settings"), QStringLiteral("CallView"), QStringLiteral("/core") }));
    // The root's route has already left the stack when its page is destroyed, yet the navigator
    // still answers.
    EXPECT_EQ(depthSeenByTheRoot, 0);
}
