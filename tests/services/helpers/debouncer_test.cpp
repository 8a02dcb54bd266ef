/*
 * Checks that a Debouncer runs only the latest action, once its delay has passed without another
 * run. It gets its timer from outside, so most tests hand it one whose clock they move themselves
 * and need not wait. The last test drives the real Qt timer through the event loop.
 */
#include "services/helpers/debouncer.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{
// A one-shot timer on a hand-moved clock.
class ManualTimer : public OneShotTimer
{
public:
    void start(int milliseconds, std::function<void()> action) override
    {
        // A second start overwrites both the due time and the action, so nothing of the first is
        // left.
        m_due = m_now + milliseconds;
        m_action = std::move(action);
    }
    void stop() override { m_action = nullptr; }
    bool isActive() const override { return static_cast<bool>(m_action); }

    void advance(qint64 milliseconds)
    {
        m_now += milliseconds;
        if (m_action && m_now >= m_due) {
            // The action is taken out and the member cleared before the call. An action that
            // starts the timer again would otherwise have its new entry wiped.
            auto action = std::move(m_action);
            m_action = nullptr;
            action();
        }
    }
    qint64 now() const { return m_now; }

private:
    qint64 m_now = 0;
    qint64 m_due = 0;
    std::function<void()> m_action;
};
} // namespace

TEST(Debouncer, OnlyTheLastRunFiresTheDelayAfterIt)
{
    auto timer = std::make_unique<ManualTimer>();
    // The debouncer takes ownership below, so the plain pointer is kept first and is valid only
    // while the debouncer lives.
    ManualTimer *clock = timer.get();
    Debouncer debouncer(750, std::move(timer));
    QStringList fired;
    QList<qint64> firedAt;

    debouncer.run([&] {
        fired.append("first");
        firedAt.append(clock->now());
    });
    clock->advance(300);
    debouncer.run([&] {
        fired.append("second");
        firedAt.append(clock->now());
    });
    // The second run came at 300, so it is due at 1050; this step reaches 1049, one short.
    clock->advance(749);
    EXPECT_TRUE(fired.isEmpty());
    clock->advance(1);
    EXPECT_EQ(fired, QStringList { "second" });
    EXPECT_EQ(firedAt, QList<qint64> { 1050 });
    clock->advance(5000);
    EXPECT_EQ(fired.size(), 1);
}

TEST(Debouncer, CancelForgetsThePendingAction)
{
    auto timer = std::make_unique<ManualTimer>();
    ManualTimer *clock = timer.get();
    Debouncer debouncer(2000, std::move(timer));
    bool fired = false;
    debouncer.run([&] { fired = true; });
    debouncer.cancel();
    clock->advance(5000);
    EXPECT_FALSE(fired);
}

TEST(Debouncer, FailingActionIsContained)
{
    auto timer = std::make_unique<ManualTimer>();
    ManualTimer *clock = timer.get();
    Debouncer debouncer(10, std::move(timer));
    debouncer.run([] { throw std::runtime_error("broken action"); });
    // The action runs inside advance(), so an exception that the debouncer let through would come
    // out here.
    EXPECT_NO_THROW(clock->advance(10));
}

TEST(QtOneShotTimer, FiresOnceFromTheEventLoopAndStopForgets)
{
    QtOneShotTimer timer;
    int fired = 0;
    timer.start(0, [&] { ++fired; });
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(fired, 0); // never inside start()
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 5000));
    EXPECT_FALSE(timer.isActive());

    timer.start(0, [&] { ++fired; });
    timer.stop();
    // Gives a zero-delay timer that was not really stopped the chance to fire before the count is
    // checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
}
