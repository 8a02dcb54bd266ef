/*
 * Passes each call to the outputs in list order. Logging doesn't consult the filter, so callers
 * check the level first.
 */
#include "app/logger.h"

namespace telvana
{

Logger::Logger(std::unique_ptr<LogFilter> filter, std::vector<std::unique_ptr<LogOutput>> outputs)
    : m_filter(std::move(filter))
    , m_outputs(std::move(outputs))
{
}

Logger::~Logger()
{
    close();
}

void Logger::start()
{
    // If one output throws, those after it are not started.
    for (auto &output : m_outputs)
        output->start();
}

void Logger::log(LogLevel level, const QString &line)
{
    for (auto &output : m_outputs)
        output->output(level, line);
}

void Logger::flush()
{
    for (auto &output : m_outputs)
        output->flush();
}

void Logger::close()
{
    if (m_closed)
        return;
    // Set first, so a later call, the destructor's included, does nothing.
    m_closed = true;
    for (auto &output : m_outputs)
        output->close();
}

} // namespace telvana
