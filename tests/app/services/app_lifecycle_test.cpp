/*
 * Drives AppLifecycle through state changes and checks which listener callbacks run, in what order
 * and how often; it also checks the memory figures and their readable form. Listeners are
 * registered by pointer, so each test keeps them as locals that stay alive through the last state
 * change. States come in directly through didChangeAppLifecycleState or are derived by
 * windowVisibilityChanged, which has an effect only after ensureInitialized. The memory and size
 * checks call static functions and need no AppLifecycle object.
 */
#include "app/app_lifecycle.h"
#include "support/await.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

TEST(AppLifecycle, FansEachStateOutInRegistrationOrderToTheMatchingCallback)
{
    AppLifecycle lifecycle;
    QStringList calls;
    // The callbacks outlive this call, so they copy the name and refer only to the list in the
    // test body.
    auto record = [&calls](const QString &who) {
        AppLifecycleListener l;
        l.onDetached = [&calls, who] { calls << who + QStringLiteral(".detached"); };
        l.onResumed = [&calls, who] { calls << who + QStringLiteral(".resumed"); };
        l.onInactive = [&calls, who] { calls << who + QStringLiteral(".inactive"); };
        l.onHidden = [&calls, who] { calls << who + QStringLiteral(".hidden"); };
        l.onPaused = [&calls, who] { calls << who + QStringLiteral(".paused"); };
        return l;
    };
    const AppLifecycleListener a = record(QStringLiteral("a"));
    const AppLifecycleListener b = record(QStringLiteral("b"));
    lifecycle.addListener(&a);
    lifecycle.addListener(nullptr); // nothing is added
    lifecycle.addListener(&b);
    for (auto state : { AppLifecycleState::resumed, AppLifecycleState::inactive, AppLifecycleState::hidden,
             AppLifecycleState::paused, AppLifecycleState::detached })
        lifecycle.didChangeAppLifecycleState(state);
    EXPECT_EQ(calls,
        (QStringList { "a.resumed", "b.resumed", "a.inactive", "b.inactive", "a.hidden", "b.hidden", "a.paused",
            "b.paused", "a.detached", "b.detached" }));
}

TEST(AppLifecycle, AFailingCallbackDoesNotStopLaterRecords)
{
    AppLifecycle lifecycle;
    int later = 0;
    AppLifecycleListener failing;
    // The exception must be caught inside the fan-out; otherwise it would leave
    // didChangeAppLifecycleState and the counting listener would never be reached.
    failing.onResumed = [] { throw std::runtime_error("listener broke"); };
    AppLifecycleListener empty; // no callbacks at all
    AppLifecycleListener counting;
    counting.onResumed = [&later] { ++later; };
    lifecycle.addListener(&failing);
    lifecycle.addListener(&empty);
    lifecycle.addListener(&counting);
    lifecycle.didChangeAppLifecycleState(AppLifecycleState::resumed);
    EXPECT_EQ(later, 1);
    // The new state holds even though a listener threw.
    EXPECT_TRUE(lifecycle.isResumed());
}

TEST(AppLifecycle, ARemovedRecordHearsNothingMoreEvenDuringAFanOut)
{
    AppLifecycle lifecycle;
    int first = 0;
    int second = 0;
    // Declared before a, whose callback needs its address, but registered after it, so a removes b
    // while b is still waiting for its turn in the same fan-out.
    AppLifecycleListener b;
    b.onHidden = [&second] { ++second; };
    AppLifecycleListener a;
    a.onHidden = [&] {
        ++first;
        lifecycle.removeListener(&b); // a closing state object takes another one with it
    };
    lifecycle.addListener(&a);
    lifecycle.addListener(&b);
    lifecycle.didChangeAppLifecycleState(AppLifecycleState::hidden);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    lifecycle.removeListener(&a);
    lifecycle.didChangeAppLifecycleState(AppLifecycleState::hidden);
    EXPECT_EQ(first, 1);
}

TEST(AppLifecycle, WindowVisibilityGivesHiddenAndBackWithoutRepeats)
{
    AppLifecycle lifecycle;
    lifecycle.windowVisibilityChanged(false, false); // not observed yet
    EXPECT_FALSE(lifecycle.state().has_value());
    test::waitOrThrow(lifecycle.ensureInitialized());
    EXPECT_EQ(lifecycle.state(), AppLifecycleState::hidden);
    // Moves from hidden to inactive before the listener is added, so the same call just after
    // registration is a repeat and must stay silent.
    lifecycle.windowVisibilityChanged(true, false);
    QStringList calls;
    AppLifecycleListener l;
    l.onHidden = [&calls] { calls << QStringLiteral("hidden"); };
    l.onInactive = [&calls] { calls << QStringLiteral("inactive"); };
    l.onResumed = [&calls] { calls << QStringLiteral("resumed"); };
    lifecycle.addListener(&l);
    lifecycle.windowVisibilityChanged(true, false);
    // Together with the two calls after it, this yields a single hidden and then inactive: a call
    // that leaves the state as it was runs no callback.
    lifecycle.windowVisibilityChanged(true, true);
    lifecycle.windowVisibilityChanged(false, false);
    lifecycle.windowVisibilityChanged(true, false);
    // No GUI application here: a shown window counts as not focused.
    EXPECT_EQ(calls, (QStringList { "hidden", "inactive" }));
    EXPECT_FALSE(lifecycle.isResumed());
}

TEST(AppLifecycle, ReadsTheResidentSetSizes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/status");
    QFile status(path);
    ASSERT_TRUE(status.open(QIODevice::WriteOnly));
    // The peak comes before the current size, so the values must be found by label and not by
    // position. They are in kB and returned in bytes: 102400 * 1024 = 104857600.
    status.write("Name:\ttelvana\nVmHWM:\t  204800 kB\nVmRSS:\t  102400 kB\n");
    // Closing writes out the buffered text before the file is read again by path.
    status.close();
    const auto stats = AppLifecycle::readMemoryStats(path);
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->currentRss, 104857600);
    EXPECT_EQ(stats->maxRss, 209715200);
    EXPECT_FALSE(AppLifecycle::readMemoryStats(dir.path() + QStringLiteral("/missing")).has_value());
    EXPECT_TRUE(AppLifecycle::readMemoryStats().has_value()); // this process
}

TEST(AppLifecycle, ReadableSizes)
{
    // Units step at 1024, so 1023 stays in bytes. KB and MB get two decimals but GB only one:
    // 1610612736 / 1073741824 gives "1.5 GB", while 1536 / 1024 gives "1.50 KB".
    const std::vector<std::pair<qint64, QString>> table { { 1023, "1023 B" }, { 1024, "1.00 KB" },
        { 1048576, "1.00 MB" }, { 1610612736, "1.5 GB" }, { 1536, "1.50 KB" } };
    for (const auto &[bytes, text] : table)
        EXPECT_EQ(AppLifecycle::readableSize(bytes), text) << bytes;
}

} // namespace
