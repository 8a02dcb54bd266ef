/*
 * Collects lines under m_mutex and posts them to the writer as one job, so the sink is not called
 * from output() itself.
 */
#include "app/console_log_output.h"

#include "app/log_writer.h"

#include <QMetaObject>

namespace telvana
{

namespace
{
constexpr qsizetype kHandOverAt = 1000;
}

ConsoleLogOutput::ConsoleLogOutput(std::shared_ptr<LogWriter> writer, LogConsoleSink sink)
    : m_writer(std::move(writer))
    , m_sink(sink ? std::move(sink) : LogConsoleSink(printToStandardOutput))
{
}

ConsoleLogOutput::~ConsoleLogOutput()
{
    close();
}

void ConsoleLogOutput::output(LogLevel level, const QString &line)
{
    std::lock_guard lock(m_mutex);
    m_pending.append(line);
    if (level >= LogLevel::warning || m_pending.size() >= kHandOverAt) {
        flushLocked();
        return;
    }
    // The flag allows one queued flush at a time, so a burst of lines costs a single event.
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QMetaObject::invokeMethod(
            this, [this] { flush(); }, Qt::QueuedConnection);
    }
}

void ConsoleLogOutput::flush()
{
    std::lock_guard lock(m_mutex);
    flushLocked();
}

void ConsoleLogOutput::close()
{
    flush();
}

void ConsoleLogOutput::flushLocked()
{
    // Cleared even when nothing waits, because otherwise the next line would not schedule a flush.
    m_flushScheduled = false;
    if (m_pending.isEmpty())
        return;
    // The job owns the lines and a copy of the sink, so it does not touch this object when it
    // runs.
    m_writer->post([sink = m_sink, lines = std::exchange(m_pending, {})] {
        for (const QString &line : lines)
            sink(line);
    });
}

} // namespace telvana
