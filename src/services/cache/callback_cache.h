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
        : m_state(std::make_shared<State>())
    {
        m_state->lifetimeMs = qint64(lifetimeSeconds) * 1000;
        m_state->clock = std::move(clock);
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
        log.d(tag(), QStringLiteral("get"));
        if (!state->value) {
            if (isNewOperationAllowed(*state))
                start(state, std::move(fetch), {});
            // Waiters of a disposed cache wake with OperationCancelled.
            co_return co_await Operation::wait(state->operation);
        }
        if (isCacheExpired(*state) && isNewOperationAllowed(*state))
            start(state, std::move(fetch), GuardedCallback<T>(std::move(onDeferredDone), context));
        co_return T(*state->value); // a copy: QCoro moves from an lvalue handed to co_return
    }

    // Cancels a running fetch and forgets value, time and operation.
    QCoro::Task<> dispose()
    {
        log.d(tag(), QStringLiteral("dispose"));
        forget(*m_state);
        co_return;
    }

    bool hasValue() const { return m_state->value.has_value(); }
    // The stored value, without a request; none after a failed refresh.
    std::optional<T> cachedValue() const { return m_state->value; }
    bool isFetching() const { return m_state->operation && m_state->operation->isRunning(); }

private:
    using Operation = SharedOperation<T>;

    struct State {
        qint64 lifetimeMs = 0;
        CacheClock clock;
        std::shared_ptr<Operation> operation;
        std::optional<qint64> time;
        std::optional<T> value;
    };

    static const char *tag() { return "CallbackCache"; }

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
            return state.time && state.clock() > *state.time + state.lifetimeMs;
        } catch (const std::exception &e) {
            log.e(tag(), QStringLiteral("isCacheExpired"), e);
            return true;
        }
    }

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
            log.d(tag(), QStringLiteral("_updateCache"));
            alive->value = value;
            alive->time = alive->clock();
            if (!callback)
                return;
            try {
                callback(value);
            } catch (const std::exception &e) {
                // The new value stays stored: only the caller's callback failed.
                log.e(tag(), QStringLiteral("onDeferredDone"), e);
            } catch (...) {
                log.e(tag(), QStringLiteral("onDeferredDone"), LogError("unknown failure"));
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
            log.e(tag(), QStringLiteral("background operation failed"), LogError(text));
            if (alive) {
                alive->operation.reset();
                alive->value.reset();
                alive->time.reset();
            }
        };
        Operation::run(operation, std::move(fetch), std::move(onValue), std::move(onError));
    }

    std::shared_ptr<State> m_state;
};

} // namespace telvana
