// Start-up work deferred until the first frame is painted.
#include "first_paint.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace telvana;
using namespace std::chrono_literals;

namespace
{

// A page that notes when it was painted.
class NotingPage : public QWidget
{
public:
    using QWidget::QWidget;
    bool painted = false;

protected:
    void paintEvent(QPaintEvent *) override { painted = true; }
};

// Turns the event loop a fixed number of times without waiting for new events, which lets a test
// show that something did not happen.
void passEvents(int passes)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(AfterFirstPaint, WorkRunsRightAfterThePageInsideTheWindowIsPainted)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *page = new NotingPage;
    layout->addWidget(page);
    layout->addWidget(new QLabel(QStringLiteral("Sign in")));
    window.resize(400, 710);

    int runs = 0;
    bool paintedBeforeWork = false;
    // The page is passed, not its window, so the work depends on the child's own painting. The 60
    // s limit lies far beyond the 5 s wait below, so work seen within that wait was set off by the
    // paint and not by the time limit.
    afterFirstPaint(
        *page,
        [&] {
            ++runs;
            paintedBeforeWork = page->painted;
        },
        60s);
    passEvents(5);
    EXPECT_EQ(runs, 0); // not shown: no frame yet

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
    EXPECT_TRUE(paintedBeforeWork);
    // Asks for another frame, to show that later paints do not run the work again.
    window.update();
    passEvents(5);
    EXPECT_EQ(runs, 1); // once
}

TEST(AfterFirstPaint, AWindowThatIsNeverShownStillGetsTheWorkDone)
{
    QWidget window;
    int runs = 0;
    // With a limit of 0 ms the work is due at the next turn of the event loop, though no paint
    // ever comes.
    afterFirstPaint(
        window, [&] { ++runs; }, 0ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
    passEvents(5);
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, NothingRunsForAWindowDestroyedBefore)
{
    auto *window = new QWidget;
    int runs = 0;
    afterFirstPaint(
        *window, [&] { ++runs; }, 0ms);
    window->show();
    // Deleted before the event loop has turned, while both the paint and the expired limit are
    // still outstanding. Neither may run the work afterwards.
    delete window;
    passEvents(10);
    EXPECT_EQ(runs, 0);
}

} // namespace
