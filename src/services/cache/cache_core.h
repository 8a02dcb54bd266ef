#pragma once

#include "app/app_logs.h"
#include "services/cache/cache_clock.h"
#include "services/cache/shared_operation.h"

#include <QString>
#include <memory>
#include <optional>

namespace telvana::cache_detail
{

// What the response caches share: the stored value and its time, the running
// fetch, and the rules of expiry and of starting a fetch. `tag` names the cache
// in the log.
template <typename T> struct CacheCore {
    using Operation = SharedOperation<T>;

    CacheCore(const char *logTag, qint64 lifetime, CacheClock now)
        : tag(logTag)
        , lifetimeMs(lifetime)
        , clock(std::move(now))
    {
    }
    CacheCore(const CacheCore &) = delete;
    CacheCore &operator=(const CacheCore &) = delete;

    const char *tag;
    qint64 lifetimeMs;
    CacheClock clock;
    std::shared_ptr<Operation> operation;
    std::optional<qint64> time;
    std::optional<T> value;

    // Cancels a running fetch and forgets value, time and operation.
    void forget()
    {
        if (operation)
            operation->cancel();
        operation.reset();
        value.reset();
        time.reset();
    }

    bool isNewOperationAllowed() const
    {
        log.d(tag, QStringLiteral("_isNewOperationAllowed"));
        return !operation || !operation->isRunning();
    }

    bool isCacheExpired() const
    {
        log.d(tag, QStringLiteral("isCacheExpired"));
        try {
            return time && clock() > *time + lifetimeMs;
        } catch (const std::exception &e) {
            log.e(tag, QStringLiteral("isCacheExpired"), e);
            return true;
        }
    }

    void store(const T &fetched)
    {
        log.d(tag, QStringLiteral("_updateCache"));
        value = fetched;
        time = clock();
    }

    // A failed background fetch leaves nothing stored: the next read fetches.
    void dropFailedRefresh()
    {
        operation.reset();
        value.reset();
        time.reset();
    }

    bool isFetching() const { return operation && operation->isRunning(); }
};

} // namespace telvana::cache_detail
