#pragma once

// QCoro 0.8's waitFor never returns when the awaited task throws (its helper
// coroutine stores the exception and never quits the loop). waitOrThrow runs
// the task in a nested event loop and rethrows its failure to the test.

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

namespace telvana::test
{

template <typename T> T waitOrThrow(QCoro::Task<T> task)
{
    QEventLoop loop;
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result.emplace(true);
            } else {
                result.emplace(co_await task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace telvana::test
