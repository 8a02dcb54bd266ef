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

// As CallbackCache, with a lifetime of 5 s, but every read that found a stored
// value gets the next background result: the callbacks wait on a stack and are
// called last pushed first.
template <typename T> class MultiCallbackCache
{
public:
    using Fetch = std::function<QCoro::Task<T>()>;
    using Callback = std::function<void(const T &)>;

    static constexpr qint64 lifetimeMs = 5000;

    explicit MultiCallbackCache(CacheClock clock = systemCacheClock())
        : m_state(std::make_shared<State>(std::move(clock)))
    {
    }

    ~MultiCallbackCache()
    {
        if (m_state->operation)
            m_state->operation->cancel();
    }

    MultiCallbackCache(const MultiCallbackCache &) = delete;
    MultiCallbackCache &operator=(const MultiCallbackCache &) = delete;

    // onDeferredDone is skipped once context (when given) is destroyed.
    QCoro::Task<T> get(Fetch fetch, Callback onDeferredDone = {}, const QObject *context = nullptr)
    {
        const std::shared_ptr<State> state = m_state;
        log.d(state->tag, QStringLiteral("get"));
        if (!state->value) {
            if (state->isNewOperationAllowed())
                start(state, std::move(fetch));
            co_return co_await Operation::wait(state->operation);
        }
        if (onDeferredDone)
            state->callbacks.push(GuardedCallback<T>(std::move(onDeferredDone), context));
        if (state->isCacheExpired() && state->isNewOperationAllowed())
            start(state, std::move(fetch));
        co_return T(*state->value); // a copy: QCoro moves from an lvalue handed to co_return
    }

    // Forces the next read to fetch; waiting callbacks stay for the next background result.
    QCoro::Task<> clear()
    {
        log.d(m_state->tag, QStringLiteral("clear"));
        m_state->forget();
        co_return;
    }

    // As clear, and the waiting callbacks are dropped: the owner is going away.
    QCoro::Task<> dispose()
    {
        log.d(m_state->tag, QStringLiteral("dispose"));
        m_state->forget();
        m_state->callbacks.clear();
        co_return;
    }

    bool isCacheExpired() const { return m_state->isCacheExpired(); }
    bool hasValue() const { return m_state->value.has_value(); }
    bool isFetching() const { return m_state->isFetching(); }
    qsizetype waitingCallbacks() const { return m_state->callbacks.size(); }

private:
    struct State : cache_detail::CacheCore<T> {
        explicit State(CacheClock clock)
            : cache_detail::CacheCore<T>("MultiCallbackCache", lifetimeMs, std::move(clock))
        {
        }
        CallbackStack<T> callbacks;
    };
    using Operation = typename cache_detail::CacheCore<T>::Operation;

    static void loopStack(State &state)
    {
        log.d(state.tag, QStringLiteral("_loopStack"));
        while (auto callback = state.callbacks.pop()) {
            try {
                (*callback)(*state.value);
            } catch (const std::exception &e) {
                log.d(state.tag, QStringLiteral("_loopStack"), e);
            } catch (...) {
                log.d(state.tag, QStringLiteral("_loopStack"), LogError("unknown failure"));
            }
            if (!state.value)
                break; // a callback emptied the cache; the rest wait for the next value
        }
    }

    static void start(const std::shared_ptr<State> &state, Fetch fetch)
    {
        const bool background = state->value.has_value();
        auto operation = std::make_shared<Operation>();
        state->operation = operation;
        std::weak_ptr<State> weak = state;
        auto onValue = [weak, background](const T &value) {
            const auto alive = weak.lock();
            if (!alive)
                return;
            alive->store(value);
            if (background)
                loopStack(*alive);
        };
        auto onError = [weak, background](std::exception_ptr) {
            const auto alive = weak.lock();
            if (!background || !alive)
                return;
            alive->dropFailedRefresh();
        };
        Operation::run(operation, std::move(fetch), std::move(onValue), std::move(onError));
    }

    std::shared_ptr<State> m_state;
};

} // namespace telvana
