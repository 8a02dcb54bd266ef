#pragma once

#include "app/log_level.h"

#include <QString>
#include <chrono>

namespace telvana
{

// Turns one log event into one line:
//   <label> TIME: <local ISO-8601 time> <text>[  ERROR: <error>]
// Every label but debug's is wrapped in a 256-colour terminal sequence.
class LogPrinter
{
public:
    static QString format(
        LogLevel level, std::chrono::system_clock::time_point time, const QString &text, const QString *error);

    // "[D]", or "\x1b[38;5;208m[W]\x1b[0m" and so on.
    static QString label(LogLevel level);

    // Local time as date "T" time with milliseconds, then microseconds when
    // they are not zero, no zone: 2026-03-01T09:05:07.042 or ...07.042513.
    static QString localIsoTime(std::chrono::system_clock::time_point time);

    // Local time as year-MM-dd-hh-mm-ss-zzz (the year unpadded), the name of a rotated file.
    static QString rotationStamp(std::chrono::system_clock::time_point time);
};

} // namespace telvana
