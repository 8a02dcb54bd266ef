#pragma once

#include "app/app_logs.h"
#include "services/cache/cache_clock.h"
#include "services/cache/cache_core.h"
#include "services/cache/callback_stack.h"
#include "services/cache/shared_operation.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// Answers repeated reads from a stored value. The first read waits for the
// fetch (concurrent first reads share it); a later read returns the stored
// value at once and, when it is older than the lifetime, refreshes it in the
// background and hands the new value to that read's callback.
template <typename T> class CallbackCache
{
public:
    using Fetch = std::function<QCoro::Task<T>()>;
    using Callback = std::function<void(const T &)>;

    explicit CallbackCache(int lifetimeSeconds, CacheClock clock = systemCacheClock())
        : m_state(std::make_shared<State>("CallbackCache", qint64(lifetimeSeconds) * 1000, std::move(clock)))
    {
    }

    ~CallbackCache()
    {
        if (m_state->operation)
            m_state->operation->cancel();
    }

    CallbackCache(const CallbackCache &) = delete;
    CallbackCache &operator=(const CallbackCache &) = delete;

    // onDeferredDone is skipped once context (when given) is destroyed.
    QCoro::Task<T> get(Fetch fetch, Callback onDeferredDone = {}, const QObject *context = nullptr)
    {
        const std::shared_ptr<State> state = m_state;
        log.d(state->tag, QStringLiteral("get"));
        if (!state->value) {
            if (state->isNewOperationAllowed())
                start(state, std::move(fetch), {});
            // Waiters of a disposed cache wake with OperationCancelled.
            co_return co_await Operation::wait(state->operation);
        }
        if (state->isCacheExpired() && state->isNewOperationAllowed())
            start(state, std::move(fetch), GuardedCallback<T>(std::move(onDeferredDone), context));
        co_return T(*state->value); // a copy: QCoro moves from an lvalue handed to co_return
    }

    // Cancels a running fetch and forgets value, time and operation.
    QCoro::Task<> dispose()
    {
        log.d(m_state->tag, QStringLiteral("dispose"));
        m_state->forget();
        co_return;
    }

    bool hasValue() const { return m_state->value.has_value(); }
    // The stored value, without a request; none after a failed refresh.
    std::optional<T> cachedValue() const { return m_state->value; }
    bool isFetching() const { return m_state->isFetching(); }

private:
    using State = cache_detail::CacheCore<T>;
    using Operation = typename State::Operation;

    // background: the callback of the read that started a refresh (or none for a first read).
    static void start(const std::shared_ptr<State> &state, Fetch fetch, GuardedCallback<T> callback)
    {
        const bool background = state->value.has_value();
        auto operation = std::make_shared<Operation>();
        state->operation = operation;
        std::weak_ptr<State> weak = state;
        auto onValue = [weak, callback](const T &value) {
            const auto alive = weak.lock();
            if (!alive)
                return;
            alive->store(value);
            if (!callback)
                return;
            try {
                callback(value);
            } catch (const std::exception &e) {
                // The new value stays stored: only the caller's callback failed.
                log.e(alive->tag, QStringLiteral("onDeferredDone"), e);
            } catch (...) {
                log.e(alive->tag, QStringLiteral("onDeferredDone"), LogError("unknown failure"));
            }
        };
        auto onError = [weak, background](std::exception_ptr error) {
            if (!background)
                return; // the waiting readers receive the failure
            const auto alive = weak.lock();
            QString text = QStringLiteral("unknown failure");
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                text = QString::fromUtf8(e.what());
            } catch (...) {
            }
            log.e("CallbackCache", QStringLiteral("background operation failed"), LogError(text));
            if (alive)
                alive->dropFailedRefresh();
        };
        Operation::run(operation, std::move(fetch), std::move(onValue), std::move(onError));
    }

    std::shared_ptr<State> m_state;
};

} // namespace telvana
