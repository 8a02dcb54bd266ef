// The response caches on an injected clock with fetches the test completes by hand.
#include "services/cache/callback_cache.h"
#include "services/cache/multi_callback_cache.h"
#include "support/await.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace telvana;

namespace
{

// Time moves only when a test moves it, so expiry can be checked to the millisecond without
// waiting.
struct FakeClock {
    qint64 now = 1'000'000;
    CacheClock clock()
    {
        // Reads now through this on each call, so later changes reach a cache that already holds
        // the function. The clock must outlive that cache.
        return [this] { return now; };
    }
    // The clock counts milliseconds: 3 s adds 3000, and a fraction below one millisecond is cut
    // off.
    void advanceSeconds(double s) { now += static_cast<qint64>(s * 1000); }
};

// Each fetch() call starts a pending fetch that the test ends with complete() or fail().
// A fetch the test leaves pending is cancelled at the end, as a real request ends
// sooner or later: a coroutine suspended for ever would never be freed.
struct Fetches {
    // One entry per fetch started, in order, and entries stay after they end. The size therefore
    // tells how many fetches a cache has really made.
    std::vector<std::shared_ptr<SharedOperation<int>>> pending;

    // The tests declare Fetches before the cache, so the cache is destroyed first and this
    // cancellation arrives when it is already gone.
    ~Fetches()
    {
        for (const auto &op : pending)
            op->cancel();
    }

    // Takes the pointer by value so that the coroutine's own frame keeps the operation alive while
    // it is suspended.
    static QCoro::Task<int> awaitOne(std::shared_ptr<SharedOperation<int>> op)
    {
        co_return co_await SharedOperation<int>::wait(op);
    }

    std::function<QCoro::Task<int>()> fetch()
    {
        // A plain lambda, not a coroutine: it hands the operation to awaitOne() and returns its
        // task. A coroutine lambda would read its captures after the function object had been
        // destroyed.
        return [this] {
            auto op = std::make_shared<SharedOperation<int>>();
            pending.push_back(op);
            return awaitOne(op);
        };
    }
    std::size_t count() const { return pending.size(); }
    // Ends the newest fetch, as fail() does, so at least one must have been started. To end an
    // older one, a test keeps its pointer from pending.
    void complete(int value) { pending.back()->complete(value); }
    void fail(const char *why) { pending.back()->fail(std::make_exception_ptr(std::runtime_error(why))); }
};

struct Calls {
    std::vector<std::pair<std::string, int>> log;
    // The name is copied into the callback, so each log entry tells which read it came from,
    // followed by the value it was given.
    std::function<void(const int &)> as(std::string name)
    {
        return [this, name](const int &value) { log.emplace_back(name, value); };
    }
};

using Log = std::vector<std::pair<std::string, int>>;

} // namespace

TEST(CallbackCacheTest, ConcurrentFirstReadsShareOneFetch)
{
    FakeClock clock;
    Fetches fetches;
    CallbackCache<int> cache(5, clock.clock());
    // The read starts running at once and stops at the unfinished fetch, so the second read finds
    // that fetch under way and joins it.
    auto first = cache.get(fetches.fetch());
    auto second = cache.get(fetches.fetch());
    EXPECT_EQ(fetches.count(), 1u);
    fetches.complete(7);
    EXPECT_EQ(test::waitOrThrow(std::move(first)), 7);
    EXPECT_EQ(test::waitOrThrow(std::move(second)), 7);
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch())), 7);
    // The third read was served from the stored value, so the count stays at 1.
    EXPECT_EQ(fetches.count(), 1u);
}

TEST(CallbackCacheTest, RefreshesInTheBackgroundAfterTheLifetime)
{
    // Reads at 0 s, 3 s and 6 s with a lifetime of 5 s.
    FakeClock clock;
    Fetches fetches;
    Calls calls;
    CallbackCache<int> cache(5, clock.clock());
    auto first = cache.get(fetches.fetch(), calls.as("at 0"));
    fetches.complete(1);
    EXPECT_EQ(test::waitOrThrow(std::move(first)), 1);

    clock.advanceSeconds(3);
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch(), calls.as("at 3"))), 1);
    EXPECT_EQ(fetches.count(), 1u);

    // The value is now 6 s old. The read at 3 s did not renew its age, or it would still count as
    // fresh here.
    clock.advanceSeconds(3);
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch(), calls.as("at 6"))), 1); // at once, the old value
    ASSERT_EQ(fetches.count(), 2u);
    // A read while the refresh runs starts nothing and its callback is dropped.
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch(), calls.as("during"))), 1);
    EXPECT_EQ(fetches.count(), 2u);

    fetches.complete(2);
    // Checked right after complete(), without running an event loop. "at 0" is absent because a
    // first read gets its value as the return value, and "at 3" because a fresh read's callback is
    // not kept.
    EXPECT_EQ(calls.log, (Log { { "at 6", 2 } }));
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch())), 2);
}

TEST(CallbackCacheTest, ExpiryIsStrictlyLaterThanTheLifetime)
{
    FakeClock clock;
    Fetches fetches;
    CallbackCache<int> cache(5, clock.clock());
    auto first = cache.get(fetches.fetch());
    fetches.complete(1);
    test::waitOrThrow(std::move(first));
    // An age of exactly 5000 ms is still fresh; the extra millisecond below makes it 5001 and
    // starts the second fetch.
    clock.advanceSeconds(5);
    test::waitOrThrow(cache.get(fetches.fetch()));
    EXPECT_EQ(fetches.count(), 1u);
    clock.now += 1;
    test::waitOrThrow(cache.get(fetches.fetch()));
    EXPECT_EQ(fetches.count(), 2u);
}

TEST(CallbackCacheTest, ZeroLifetimeRefreshesOnEveryLaterRead)
{
    FakeClock clock;
    Fetches fetches;
    Calls calls;
    CallbackCache<int> cache(0, clock.clock());
    auto first = cache.get(fetches.fetch());
    fetches.complete(1);
    test::waitOrThrow(std::move(first));
    for (int page = 2; page <= 4; ++page) {
        // With a lifetime of 0 the age must still exceed it, so the clock has to move by at least
        // 1 ms.
        clock.now += 1;
        // Each read returns the value of the round before and hands the new one to its callback:
        // for page 2 it returns 1, then logs 2.
        EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch(), calls.as("read"))), page - 1);
        fetches.complete(page);
    }
    EXPECT_EQ(fetches.count(), 4u);
    EXPECT_EQ(calls.log, (Log { { "read", 2 }, { "read", 3 }, { "read", 4 } }));
}

TEST(CallbackCacheTest, AFailedFirstFetchFailsEveryWaiterAndStoresNothing)
{
    FakeClock clock;
    Fetches fetches;
    CallbackCache<int> cache(5, clock.clock());
    auto first = cache.get(fetches.fetch());
    auto second = cache.get(fetches.fetch());
    fetches.fail("down");
    EXPECT_THROW(test::waitOrThrow(std::move(first)), std::runtime_error);
    EXPECT_THROW(test::waitOrThrow(std::move(second)), std::runtime_error);
    EXPECT_FALSE(cache.hasValue());
    // The failure is not remembered: the next read starts a fetch of its own instead of failing
    // again.
    auto third = cache.get(fetches.fetch());
    EXPECT_EQ(fetches.count(), 2u);
    fetches.complete(3);
    EXPECT_EQ(test::waitOrThrow(std::move(third)), 3);
}

TEST(CallbackCacheTest, AFailedBackgroundFetchEmptiesTheCache)
{
    FakeClock clock;
    Fetches fetches;
    Calls calls;
    CallbackCache<int> cache(5, clock.clock());
    auto first = cache.get(fetches.fetch());
    fetches.complete(1);
    test::waitOrThrow(std::move(first));
    clock.advanceSeconds(6);
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch(), calls.as("stale"))), 1);
    fetches.fail("down");
    // The reader already has the old value, so the failure reaches neither it nor its callback; it
    // shows only in the emptied cache.
    EXPECT_TRUE(calls.log.empty());
    EXPECT_FALSE(cache.hasValue());

    auto next = cache.get(fetches.fetch()); // waits for a fresh fetch
    EXPECT_EQ(fetches.count(), 3u);
    fetches.complete(9);
    EXPECT_EQ(test::waitOrThrow(std::move(next)), 9);
}

TEST(CallbackCacheTest, DisposeDuringABackgroundFetchDropsItsResult)
{
    FakeClock clock;
    Fetches fetches;
    Calls calls;
    CallbackCache<int> cache(5, clock.clock());
    auto first = cache.get(fetches.fetch());
    fetches.complete(1);
    test::waitOrThrow(std::move(first));
    clock.advanceSeconds(6);
    test::waitOrThrow(cache.get(fetches.fetch(), calls.as("stale")));
    // Kept because a later read starts another fetch, after which complete() would no longer mean
    // this one.
    auto running = fetches.pending.back();

    test::waitOrThrow(cache.dispose());
    running->complete(2); // the cancelled fetch ends late
    EXPECT_TRUE(calls.log.empty());
    EXPECT_FALSE(cache.hasValue());

    auto fresh = cache.get(fetches.fetch());
    // The first fetch, the dropped refresh and this one. A disposed cache can be used again and
    // starts from empty.
    EXPECT_EQ(fetches.count(), 3u);
    fetches.complete(3);
    EXPECT_EQ(test::waitOrThrow(std::move(fresh)), 3);
}

TEST(CallbackCacheTest, DisposeWakesFirstReadersWithACancellation)
{
    Fetches fetches;
    CallbackCache<int> cache(5);
    auto waiting = cache.get(fetches.fetch());
    test::waitOrThrow(cache.dispose());
    // The fetch itself has not ended; dispose() alone releases the waiting reader, which would
    // otherwise stay suspended.
    EXPECT_THROW(test::waitOrThrow(std::move(waiting)), OperationCancelled);
}

TEST(CallbackCacheTest, CallbackOfADestroyedContextIsSkipped)
{
    FakeClock clock;
    Fetches fetches;
    Calls calls;
    CallbackCache<int> cache(5, clock.clock());
    auto first = cache.get(fetches.fetch());
    fetches.complete(1);
    test::waitOrThrow(std::move(first));
    clock.advanceSeconds(6);
    auto owner = std::make_unique<QObject>();
    // The third argument ties the callback to a QObject, and the callback is skipped once that
    // object is gone.
    test::waitOrThrow(cache.get(fetches.fetch(), calls.as("owner"), owner.get()));
    owner.reset();
    fetches.complete(2);
    EXPECT_TRUE(calls.log.empty());
    // Skipping the callback does not discard the result: the refreshed value is stored all the
    // same.
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch())), 2);
}

TEST(CallbackCacheTest, AFailingCallbackKeepsTheNewValue)
{
    FakeClock clock;
    Fetches fetches;
    CallbackCache<int> cache(5, clock.clock());
    auto first = cache.get(fetches.fetch());
    fetches.complete(1);
    test::waitOrThrow(std::move(first));
    clock.advanceSeconds(6);
    test::waitOrThrow(cache.get(fetches.fetch(), [](const int &) { throw std::runtime_error("callback failed"); }));
    fetches.complete(2);
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch())), 2);
    // Still two fetches: an exception from a callback is not treated as a failed fetch, which
    // would have emptied the cache.
    EXPECT_EQ(fetches.count(), 2u);
}

TEST(CallbackCacheTest, DestroyingTheCacheWhileFetchingIsSafe)
{
    Fetches fetches;
    Calls calls;
    auto cache = std::make_unique<CallbackCache<int>>(5);
    auto waiting = cache->get(fetches.fetch(), calls.as("first"));
    cache.reset();
    EXPECT_THROW(test::waitOrThrow(std::move(waiting)), OperationCancelled);
    // The late result must not touch the destroyed cache or run the callback that was passed to
    // it.
    fetches.complete(1); // the fetch ends after its cache is gone
    EXPECT_TRUE(calls.log.empty());
}

TEST(MultiCallbackCacheTest, EveryReaderGetsTheNextResultLatestFirst)
{
    FakeClock clock;
    Fetches fetches;
    Calls calls;
    MultiCallbackCache<int> cache(clock.clock());
    auto first = cache.get(fetches.fetch(), calls.as("first read, not kept"));
    fetches.complete(1);
    EXPECT_EQ(test::waitOrThrow(std::move(first)), 1);

    clock.advanceSeconds(6);
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch(), calls.as("A"))), 1);
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch(), calls.as("B"))), 1);
    EXPECT_EQ(test::waitOrThrow(cache.get(fetches.fetch(), calls.as("C"))), 1);
    // A starts the refresh, and B and C join it. Unlike CallbackCache, this cache keeps the
    // callbacks of reads made while a refresh is running.
    EXPECT_EQ(fetches.count(), 2u);
    fetches.complete(2);
    // Callbacks are kept as a stack, so the latest reader is told first, and the stack is empty
    // afterwards.
    EXPECT_EQ(calls.log, (Log { { "C", 2 }, { "B", 2 }, { "A", 2 } }));
    EXPECT_EQ(cache.waitingCallbacks(), 0);
}

TEST(MultiCallbackCacheTest, ACallbackPushedWhileFreshWaitsForTheNextRefresh)
{
    FakeClock clock;
    Fetches fetches;
    Calls calls;
    MultiCallbackCache<int> cache(clock.clock());
    auto first = cache.get(fetches.fetch());
    fetches.complete(1);
    test::waitOrThrow(std::move(first));

    // This read starts no fetch, yet its callback is kept and runs after a later refresh.
    test::waitOrThrow(cache.get(fetches.fetch(), calls.as("fresh")));
    EXPECT_EQ(fetches.count(), 1u);
    EXPECT_FALSE(cache.isCacheExpired());

    clock.advanceSeconds(5);
    EXPECT_FALSE(cache.isCacheExpired()); // strictly later than 5 s
    clock.now += 1;
    EXPECT_TRUE(cache.isCacheExpired());
    test::waitOrThrow(cache.get(fetches.fetch(), calls.as("stale")));
    fetches.fail("down"); // failure: the stack stays, the cache empties
    EXPECT_TRUE(calls.log.empty());
    EXPECT_FALSE(cache.hasValue());

    // The cache is empty, so this is a first fetch again. It stores 5 without running the kept
    // callbacks, which is why the log below shows 6 for both.
    auto again = cache.get(fetches.fetch());
    fetches.complete(5);
    test::waitOrThrow(std::move(again));
    clock.advanceSeconds(6);
    test::waitOrThrow(cache.get(fetches.fetch()));
    fetches.complete(6);
    EXPECT_EQ(calls.log, (Log { { "stale", 6 }, { "fresh", 6 } }));
}

TEST(MultiCallbackCacheTest, AFailingCallbackDoesNotStopTheOthers)
{
    FakeClock clock;
    Fetches fetches;
    Calls calls;
    MultiCallbackCache<int> cache(clock.clock());
    auto first = cache.get(fetches.fetch());
    fetches.complete(1);
    test::waitOrThrow(std::move(first));
    clock.advanceSeconds(6);
    test::waitOrThrow(cache.get(fetches.fetch(), calls.as("A")));
    // Placed between A and C on purpose: with the latest first, it throws after C has run and
    // before A.
    test::waitOrThrow(cache.get(fetches.fetch(), [](const int &) { throw std::runtime_error("callback failed"); }));
    test::waitOrThrow(cache.get(fetches.fetch(), calls.as("C")));
    fetches.complete(2);
    EXPECT_EQ(calls.log, (Log { { "C", 2 }, { "A", 2 } }));
}

TEST(MultiCallbackCacheTest, ClearKeepsWaitingCallbacksAndDisposeDropsThem)
{
    FakeClock clock;
    Fetches fetches;
    Calls calls;
    MultiCallbackCache<int> cache(clock.clock());
    // Works only on an empty cache. With a value present get() would start no fetch, and
    // complete() would act on one that has already ended.
    const auto fill = [&](int value) {
        auto read = cache.get(fetches.fetch());
        fetches.complete(value);
        test::waitOrThrow(std::move(read));
    };
    fill(1);
    // The value is fresh, so this call just leaves a callback waiting.
    test::waitOrThrow(cache.get(fetches.fetch(), calls.as("kept")));
    test::waitOrThrow(cache.clear());
    EXPECT_FALSE(cache.hasValue());
    EXPECT_EQ(cache.waitingCallbacks(), 1);

    // The second fill relies on clear() having emptied the cache. It does not run "kept", because
    // only a background refresh runs waiting callbacks.
    fill(2);
    clock.advanceSeconds(6);
    test::waitOrThrow(cache.get(fetches.fetch(), calls.as("second")));
    auto running = fetches.pending.back();
    test::waitOrThrow(cache.dispose());
    // Two callbacks were waiting when dispose() was called; this late result must reach neither.
    running->complete(3);
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(cache.waitingCallbacks(), 0);
}
