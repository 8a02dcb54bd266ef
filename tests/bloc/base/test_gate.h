#pragma once

#include <coroutine>
#include <vector>

namespace telvana::test
{

// Holds every coroutine that awaits wait() until the test opens the gate, so
// that tests decide when a handler goes on without any clock.
class Gate
{
public:
    // The awaitable refers to the gate, so that copies of it still wait on it.
    struct Waiter {
        Gate *gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> waiter) const { gate->m_waiters.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    Waiter wait() { return Waiter { this }; }

    void open()
    {
        m_open = true;
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (auto waiter : waiters)
            waiter.resume();
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace telvana::test
