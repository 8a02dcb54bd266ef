#pragma once

#include "app/app_logs.h"
#include "services/cache/cache_clock.h"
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
        : m_state(std::make_shared<State>())
    {
        m_state->clock = std::move(clock);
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
        log.d(tag(), QStringLiteral("get"));
        if (!state->value) {
            if (isNewOperationAllowed(*state))
                start(state, std::move(fetch));
            co_return co_await Operation::wait(state->operation);
        }
        if (onDeferredDone)
            state->callbacks.push(GuardedCallback<T>(std::move(onDeferredDone), context));
        if (isCacheExpired(*state) && isNewOperationAllowed(*state))
            start(state, std::move(fetch));
        co_return T(*state->value); // a copy: QCoro moves from an lvalue handed to co_return
    }

    // Forces the next read to fetch; waiting callbacks stay for the next background result.
    QCoro::Task<> clear()
    {
        log.d(tag(), QStringLiteral("clear"));
        forget(*m_state);
        co_return;
    }

    // As clear, and the waiting callbacks are dropped: the owner is going away.
    QCoro::Task<> dispose()
    {
        log.d(tag(), QStringLiteral("dispose"));
        forget(*m_state);
        m_state->callbacks.clear();
        co_return;
    }

    bool isCacheExpired() const { return isCacheExpired(*m_state); }
    bool hasValue() const { return m_state->value.has_value(); }
    bool isFetching() const { return m_state->operation && m_state->operation->isRunning(); }
    qsizetype waitingCallbacks() const { return m_state->callbacks.size(); }

private:
    using Operation = SharedOperation<T>;

    struct State {
        CacheClock clock;
        CallbackStack<T> callbacks;
        std::shared_ptr<Operation> operation;
        std::optional<qint64> time;
        std::optional<T> value;
    };

    static const char *tag() { return "MultiCallbackCache"; }

    static void forget(State &state)
    {
        if (state.operation)
            state.operation->cancel();
        state.operation.reset();
        state.value.reset();
        state.time.reset();
    }

    static bool isNewOperationAllowed(const State &state)
    {
        log.d(tag(), QStringLiteral("_isNewOperationAllowed"));
        return !state.operation || !state.operation->isRunning();
    }

    static bool isCacheExpired(const State &state)
    {
        log.d(tag(), QStringLiteral("isCacheExpired"));
        try {
            return state.time && state.clock() > *state.time + lifetimeMs;
        } catch (const std::exception &e) {
            log.e(tag(), QStringLiteral("isCacheExpired"), e);
            return true;
        }
    }

    static void loopStack(State &state)
    {
        log.d(tag(), QStringLiteral("_loopStack"));
        while (auto callback = state.callbacks.pop()) {
            try {
                (*callback)(*state.value);
            } catch (const std::exception &e) {
                log.d(tag(), QStringLiteral("_loopStack"), e);
            } catch (...) {
                log.d(tag(), QStringLiteral("_loopStack"), LogError("unknown failure"));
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
            log.d(tag(), QStringLiteral("_updateCache"));
            alive->value = value;
            alive->time = alive->clock();
            if (background)
                loopStack(*alive);
        };
        auto onError = [weak, background](std::exception_ptr) {
            const auto alive = weak.lock();
            if (!background || !alive)
                return;
            alive->operation.reset();
            alive->value.reset();
            alive->time.reset();
        };
        Operation::run(operation, std::move(fetch), std::move(onValue), std::move(onError));
    }

    std::shared_ptr<State> m_state;
};

} // namespace telvana
