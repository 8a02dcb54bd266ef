#pragma once

#include "app/log_filter.h"
#include "app/log_output.h"

#include <memory>
#include <vector>

namespace telvana
{

// One logger of the application log: a filter and a list of outputs (the
// console, and the file while debug logging is on). The printer is the
// LogPrinter; the line is built once by the log and handed to every output.
class Logger
{
public:
    Logger(std::unique_ptr<LogFilter> filter, std::vector<std::unique_ptr<LogOutput>> outputs);
    ~Logger();

    bool shouldLog(LogLevel level) const { return m_filter->shouldLog(level); }
    // Starts every output; a failing output fails the logger.
    void start();
    void log(LogLevel level, const QString &line);
    void flush();
    void close();

    const std::vector<std::unique_ptr<LogOutput>> &outputs() const { return m_outputs; }

private:
    std::unique_ptr<LogFilter> m_filter;
    std::vector<std::unique_ptr<LogOutput>> m_outputs;
    bool m_closed = false;
};

} // namespace telvana
