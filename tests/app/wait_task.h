#pragma once

#include <QCoroTask>
#include <exception>

namespace telvana::test {

namespace detail {
struct Outcome {
    std::exception_ptr failure;
};

inline QCoro::Task<Outcome> captureFailure(QCoro::Task<> task)
{
    Outcome outcome;
    try {
        co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}
} // namespace detail

// QCoro::waitFor for a task that may fail: QCoro 0.8's waitFor never returns
// when the awaited task throws, so the failure is caught inside a coroutine
// and rethrown here.
inline void waitTask(QCoro::Task<> task)
{
    const detail::Outcome outcome = QCoro::waitFor(detail::captureFailure(std::move(task)));
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
}

} // namespace telvana::test
