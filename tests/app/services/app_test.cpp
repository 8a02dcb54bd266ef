/*
 * Drives the start-up guard of App through a probe subclass whose initialization() can succeed,
 * return false, throw or suspend. A test sets the probe's flags, awaits ensureInitialized() and
 * then reads runs, initialized() and initializing(). The flags are read inside initialization(),
 * so they must be set before the call. Only a true result leaves the service initialized; after
 * false, an exception or dispose(), the next call runs initialization() again.
 */
#include "app/app.h"
#include "support/await.h"

#include <QCoroTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;
using namespace std::chrono_literals;

namespace
{

// A service whose start the test controls.
class ProbeService : public App
{
public:
    int runs = 0;
    bool compliant = true;
    bool result = true;
    bool fail = false;
    bool slow = false;

    bool isPlatformCompliant() override { return compliant; }

protected:
    QCoro::Task<bool> initialization() override
    {
        // Counted before any suspension or throw, so failed and unfinished attempts show in runs
        // too.
        ++runs;
        if (slow)
            co_await QCoro::sleepFor(30ms);
        if (fail)
            throw std::runtime_error("start failed");
        co_return result;
    }
};

TEST(App, ASecondCallerDoesNotWaitForARunningInitialisation)
{
    ProbeService service;
    service.slow = true;
    // The task starts eagerly and runs as far as the sleep inside this call, so initializing() is
    // already true without a turn of the event loop.
    auto first = service.ensureInitialized();
    EXPECT_TRUE(service.initializing());
    auto second = service.ensureInitialized();
    EXPECT_TRUE(second.isReady()); // returned before the first has finished
    EXPECT_FALSE(first.isReady());
    test::waitOrThrow(std::move(first));
    EXPECT_TRUE(service.initialized());
    EXPECT_FALSE(service.initializing());
    EXPECT_EQ(service.runs, 1);
    test::waitOrThrow(service.ensureInitialized());
    EXPECT_EQ(service.runs, 1);
}

TEST(App, AFalseResultLeavesItUninitialisedAndTheNextCallTriesAgain)
{
    ProbeService service;
    service.result = false;
    test::waitOrThrow(service.ensureInitialized());
    EXPECT_FALSE(service.initialized());
    service.result = true;
    test::waitOrThrow(service.ensureInitialized());
    EXPECT_TRUE(service.initialized());
    EXPECT_EQ(service.runs, 2);
}

TEST(App, AFailureReachesTheCallerAndTheNextCallTriesAgain)
{
    ProbeService service;
    service.fail = true;
    // The exception travels through ensureInitialized() to whoever awaits it, and initializing()
    // must still be cleared, or the retry below would be taken for a second caller.
    EXPECT_THROW(test::waitOrThrow(service.ensureInitialized()), std::runtime_error);
    EXPECT_FALSE(service.initialized());
    EXPECT_FALSE(service.initializing());
    service.fail = false;
    test::waitOrThrow(service.ensureInitialized());
    EXPECT_TRUE(service.initialized());
    EXPECT_EQ(service.runs, 2);
}

TEST(App, AServiceThatIsNotPlatformCompliantNeverStarts)
{
    ProbeService service;
    service.compliant = false;
    test::waitOrThrow(service.ensureInitialized());
    test::waitOrThrow(service.ensureInitialized());
    EXPECT_EQ(service.runs, 0);
    EXPECT_FALSE(service.initialized());
}

TEST(App, DisposeMakesItUninitialised)
{
    ProbeService service;
    test::waitOrThrow(service.ensureInitialized());
    test::waitOrThrow(service.dispose());
    EXPECT_FALSE(service.initialized());
    test::waitOrThrow(service.ensureInitialized());
    EXPECT_EQ(service.runs, 2);
}

} // namespace
