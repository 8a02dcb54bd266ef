#pragma once

#include <QCoroTask>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace telvana
{

// What a waiter of a cancelled operation receives.
class OperationCancelled : public std::runtime_error
{
public:
    OperationCancelled()
        : std::runtime_error("the operation was cancelled")
    {
    }
};

// A cancellable operation whose one result any number of coroutines may await
// (a QCoro::Task can be awaited only once). It ends once: with a value, a
// failure or a cancellation; later ends are ignored. Waiters are resumed in
// the order they started waiting.
template <typename T> class SharedOperation
{
public:
    enum class State { running, succeeded, failed, cancelled };

    State state() const { return m_state; }
    bool isRunning() const { return m_state == State::running; }

    void complete(T value)
    {
        if (!isRunning())
            return;
        m_value = std::move(value);
        m_state = State::succeeded;
        wake();
    }

    void fail(std::exception_ptr error)
    {
        if (!isRunning())
            return;
        m_error = std::move(error);
        m_state = State::failed;
        wake();
    }

    void cancel()
    {
        if (!isRunning())
            return;
        m_state = State::cancelled;
        wake();
    }

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<SharedOperation> operation)
            : m_operation(std::move(operation))
        {
        }
        bool await_ready() const noexcept { return !m_operation->isRunning(); }
        void await_suspend(std::coroutine_handle<> waiter) { m_operation->m_waiters.push_back(waiter); }
        T await_resume() const
        {
            switch (m_operation->m_state) {
            case State::succeeded:
                return *m_operation->m_value;
            case State::failed:
                std::rethrow_exception(m_operation->m_error);
            case State::running:
            case State::cancelled:
                break;
            }
            throw OperationCancelled();
        }

    private:
        std::shared_ptr<SharedOperation> m_operation;
    };

    // co_await wait(operation) with the operation held alive while waiting.
    static Awaiter wait(std::shared_ptr<SharedOperation> operation) { return Awaiter(std::move(operation)); }

    // Runs fetch and ends the operation with its outcome. onValue runs before the
    // waiters wake, onError instead of it; neither runs once the operation was
    // cancelled.
    static QCoro::Task<> run(std::shared_ptr<SharedOperation> operation, std::function<QCoro::Task<T>()> fetch,
        std::function<void(const T &)> onValue, std::function<void(std::exception_ptr)> onError)
    {
        std::exception_ptr error;
        try {
            T value = co_await fetch();
            if (!operation->isRunning())
                co_return;
            if (onValue)
                onValue(value);
            operation->complete(std::move(value));
            co_return;
        } catch (...) {
            error = std::current_exception();
        }
        if (!operation->isRunning())
            co_return;
        if (onError) {
            try {
                onError(error);
            } catch (...) {
            }
        }
        operation->fail(error);
    }

private:
    void wake()
    {
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (auto waiter : waiters)
            waiter.resume();
    }

    State m_state = State::running;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace telvana
