#pragma once

#include "app/log_console_sink.h"
#include "app/log_output.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <mutex>

namespace telvana
{

class LogWriter;

// The console output. A line is printed as it comes, by the writer thread:
// lines of one pass of the event loop are handed over together at its end,
// at once for warnings and errors, and at 1,000 waiting lines.
class ConsoleLogOutput final : public QObject, public LogOutput
{
    Q_OBJECT
public:
    ConsoleLogOutput(std::shared_ptr<LogWriter> writer, LogConsoleSink sink);
    ~ConsoleLogOutput() override;

    void output(LogLevel level, const QString &line) override;
    void flush() override;
    void close() override;

private:
    void flushLocked();

    std::shared_ptr<LogWriter> m_writer;
    LogConsoleSink m_sink;
    std::mutex m_mutex;
    QStringList m_pending;
    bool m_flushScheduled = false;
};

} // namespace telvana
