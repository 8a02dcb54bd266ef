#pragma once

#include <chrono>
#include <functional>

namespace telvana
{

// "Now" for the log: the time of each event and of each rotation. Tests
// inject a fixed clock.
using LogClock = std::function<std::chrono::system_clock::time_point()>;

inline std::chrono::system_clock::time_point systemLogTime()
{
    return std::chrono::system_clock::now();
}

} // namespace telvana
