#pragma once

#include "app/log_clock.h"
#include "app/log_console_sink.h"
#include "app/log_output.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <mutex>

namespace telvana
{

class LogWriter;

struct LogFileOutputOptions {
    QString folder; // absolute; created (0700) when missing
    QString fileName = QStringLiteral("appLogs-latest.log");
    qint64 maxFileSize = 25'600'000; // a larger current file is rotated
    int rotatedFilesKept = 1;
    qsizetype bufferSize = 1000; // waiting events that force a write
    std::chrono::milliseconds writeInterval { 2000 }; // 0: no write timer
    std::chrono::milliseconds rotationInterval { 30000 }; // 0: no rotation timer
    LogClock clock; // empty: the system clock
    LogConsoleSink console; // failures are reported here; empty: standard output
};

// The rotating log file. Lines wait in memory and are written by the log
// writer thread: at once for warnings and errors, when 1,000 lines are already
// waiting, and every 2 seconds. Every 30 seconds (and at start) the current
// file is rotated when larger than the size limit; one rotated file is kept.
// Files are created readable and writable by the user only.
class LogFileOutput final : public QObject, public LogOutput
{
    Q_OBJECT
public:
    LogFileOutput(std::shared_ptr<LogWriter> writer, LogFileOutputOptions options);
    ~LogFileOutput() override;

    // Creates the folder (with its parents) when missing; false when it cannot.
    static bool ensureFolder(const QString &folder);

    // Creates the folder, starts the timers, opens the current file (waiting
    // for the writer; throws std::runtime_error when it cannot be opened) and
    // runs one rotation check.
    void start() override;
    void output(LogLevel level, const QString &line) override;
    void flush() override;
    void close() override;

    // Queues one rotation check (what the 30-second timer does).
    void checkRotation();

    QString filePath() const;
    const LogFileOutputOptions &options() const { return m_options; }

    struct State;

private:
    void flushLocked();

    std::shared_ptr<LogWriter> m_writer;
    LogFileOutputOptions m_options;
    std::shared_ptr<State> m_state;
    std::mutex m_mutex;
    QStringList m_pending;
    QTimer m_writeTimer;
    QTimer m_rotationTimer;
    bool m_started = false;
    bool m_pendingUrgent = false; // a warning arrived before the file was open
    bool m_closed = false;
};

} // namespace telvana
