/*
 * Builds log lines from a level label, local wall-clock time, the caller's text and, when given,
 * an error. Both time formats split the epoch time into a whole second and a rest of 0 to 999999
 * microseconds. The log-line time keeps the calendar text of its last second, while the rotation
 * stamp is worked out afresh on each call. The only state kept between calls is thread-local, so
 * threads can format lines at once without a lock.
 */
#include "app/log_printer.h"

#include <ctime>

namespace telvana
{

namespace
{

struct LocalParts {
    std::tm tm {};
    long long micros = 0; // 0..999999 within the second
};

LocalParts localParts(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch()).count();
    long long seconds = sinceEpoch / 1000000;
    long long micros = sinceEpoch % 1000000;
    // Division rounds toward zero, so a time before the epoch leaves a negative rest. Borrowing
    // one second fixes that: -1 microsecond becomes second -1 with 999999 microseconds.
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    LocalParts parts;
    parts.micros = micros;
    const std::time_t t = static_cast<std::time_t>(seconds);
    // Fills the caller's own struct; localtime would hand out a buffer shared by all threads.
    localtime_r(&t, &parts.tm);
    return parts;
}

// The calendar part "yyyy-MM-ddTHH:mm:ss" of one epoch second, cached per
// thread: consecutive lines mostly fall into the same second.
QString secondsText(std::chrono::system_clock::time_point time, long long *micros)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch()).count();
    long long seconds = sinceEpoch / 1000000;
    long long rest = sinceEpoch % 1000000;
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    *micros = rest;
    // Second -1 is itself a valid time, so a separate flag says whether the cache holds anything.
    thread_local long long cachedSecond = -1;
    thread_local bool cacheValid = false;
    thread_local QString cachedText;
    if (!cacheValid || cachedSecond != seconds) {
        const LocalParts parts = localParts(time);
        char buffer[40];
        // tm counts years from 1900 and months from 0: tm_year 126 and tm_mon 2 print as 2026-03.
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm.tm_year + 1900,
            parts.tm.tm_mon + 1, parts.tm.tm_mday, parts.tm.tm_hour, parts.tm.tm_min, parts.tm.tm_sec);
        cachedText = QString::fromLatin1(buffer);
        cachedSecond = seconds;
        cacheValid = true;
    }
    return cachedText;
}

} // namespace

QString LogPrinter::label(LogLevel level)
{
    switch (level) {
    case LogLevel::trace:
        return QStringLiteral("\x1b[38;5;244m[T]\x1b[0m");
    case LogLevel::debug:
        return QStringLiteral("[D]");
    case LogLevel::info:
        return QStringLiteral("\x1b[38;5;12m[I]\x1b[0m");
    case LogLevel::warning:
        return QStringLiteral("\x1b[38;5;208m[W]\x1b[0m");
    case LogLevel::error:
        return QStringLiteral("\x1b[38;5;196m[E]\x1b[0m");
    case LogLevel::fatal:
        return QStringLiteral("\x1b[38;5;199m[FATAL]\x1b[0m");
    }
    // A level value outside the cases above gets the debug label.
    return QStringLiteral("[D]");
}

QString LogPrinter::localIsoTime(std::chrono::system_clock::time_point time)
{
    long long micros = 0;
    QString text = secondsText(time, &micros);
    char fraction[12];
    const int millis = static_cast<int>(micros / 1000);
    const int restMicros = static_cast<int>(micros % 1000);
    // 42513 microseconds split into 42 and 513 and print as ".042513"; 42000 leaves no rest and
    // prints as ".042".
    if (restMicros == 0)
        std::snprintf(fraction, sizeof fraction, ".%03d", millis);
    else
        std::snprintf(fraction, sizeof fraction, ".%03d%03d", millis, restMicros);
    text += QLatin1String(fraction);
    return text;
}

QString LogPrinter::rotationStamp(std::chrono::system_clock::time_point time)
{
    const LocalParts parts = localParts(time);
    char buffer[64];
    // The fraction is cut, not rounded: 42999 microseconds give 042.
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d-%02d-%02d-%02d-%03d", parts.tm.tm_year + 1900,
        parts.tm.tm_mon + 1, parts.tm.tm_mday, parts.tm.tm_hour, parts.tm.tm_min, parts.tm.tm_sec,
        static_cast<int>(parts.micros / 1000));
    return QString::fromLatin1(buffer);
}

QString LogPrinter::format(
    LogLevel level, std::chrono::system_clock::time_point time, const QString &text, const QString *error)
{
    QString line;
    // Besides the text, a line needs at most 22 characters of label, 7 of " TIME: ", 26 of time
    // and a space, 56 in all, so 64 avoids regrowth. The 9 is the length of "  ERROR: ".
    line.reserve(64 + text.size() + (error ? error->size() + 9 : 0));
    line += label(level);
    line += QLatin1String(" TIME: ");
    line += localIsoTime(time);
    line += QLatin1Char(' ');
    line += text;
    if (error) {
        line += QLatin1String("  ERROR: ");
        line += *error;
    }
    return line;
}

} // namespace telvana
