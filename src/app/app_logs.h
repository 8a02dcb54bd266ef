#pragma once

#include "app/app.h"
#include "app/log_clock.h"
#include "app/log_console_sink.h"
#include "app/log_level.h"
#include "app/log_tag.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace telvana
{

class AppDebug;
class Logger;
class LogWriter;

// What the application log is built from; the defaults are those of the
// process log. Tests give their own folder, clock, intervals and console.
struct AppLogsOptions {
    AppDebug *debug = nullptr; // nullptr: appDebug()
    QString documentsFolder; // empty: the user's documents folder
    LogClock clock; // empty: the system clock
    std::chrono::milliseconds writeInterval { 2000 };
    std::chrono::milliseconds rotationInterval { 30000 };
    qint64 maxFileSize = 25'600'000;
    std::chrono::milliseconds deletePause { 100 };
    LogConsoleSink console; // empty: standard output (called on the writer thread)
    std::function<bool(const QUrl &)> openUrl; // empty: the desktop's URL opener
};

// The one application log. Every class logs through it with itself (or a
// text) as the tag:  log.d(this, "close");  log.e("bootstrap", "init", error);
//
// Nothing is written while debug logging is off. While it is on, every line
// goes to the console and to "appLogs-latest.log" in <documents>/QORlogs.
// A logging call only builds the line and appends it to memory; the console
// and the file are written by the log's own writer thread. Message, error and
// stack trace are masked (LogMask) before they reach any output, the
// developer log or the crash reporter.
class AppLogs : public QObject, public App
{
    Q_OBJECT
public:
    AppLogs();
    explicit AppLogs(AppLogsOptions options);
    ~AppLogs() override;

    void d(const LogTag &tag, const QString &message, const LogError &error = {}, const QString &stackTrace = {});
    void w(const LogTag &tag, const QString &message, const LogError &error = {}, const QString &stackTrace = {});
    void e(const LogTag &tag, const QString &message, const LogError &error = {}, const QString &stackTrace = {});

    // A new logger with the console and a new file output, letting every
    // event through. Throws std::runtime_error when the log folder cannot be
    // created or the file cannot be opened.
    void enableDebugLogging();
    // A new logger with the console only, letting nothing through.
    void disableDebugLogging();
    // Erases the log folder and starts a fresh file with debug logging on.
    // Throws std::runtime_error("No log file found") when no file output was ever built.
    QCoro::Task<> deleteLogs();
    // Offers the log files to the user. Linux has no share sheet: the log
    // folder is opened in the desktop's file manager.
    // Throws std::runtime_error("No log file found") when no file output was ever built.
    QCoro::Task<> shareLogs();
    QCoro::Task<> dispose() override;

    // The log folder, once a file output has been built.
    std::optional<QString> logFolderPath() const;
    bool hasLogger() const;
    // Hands every waiting line to the writer and waits until it is written.
    void flushAndWait();

    // Where errors go while no logger exists (before initialisation, inside
    // deleteLogs, after dispose): the crash-report service, once it runs.
    using CrashReportHook = std::function<void(const QString &error, const QString &stackTrace)>;
    void setCrashReportHook(CrashReportHook hook);

    // The line text: the tag's name (with "@" and the identity while object
    // identity is on and the tag is an object), ":", the message.
    static QString messageText(const LogTag &tag, const QString &message, bool objectIdentity);

protected:
    QCoro::Task<bool> initialization() override;

private:
    void write(
        LogLevel level, const LogTag &tag, const QString &message, const LogError &error, const QString &stackTrace);
    void writeWithoutLogger(LogLevel level, const QString &text, const LogError &error, const QString &stackTrace);
    AppDebug &debug() const;
    std::shared_ptr<LogWriter> writer();
    std::unique_ptr<Logger> buildLogger(bool debugMode, bool withFile);
    void installLogger(std::unique_ptr<Logger> next, bool debugMode);
    void buildAndInstall(bool debugMode, bool withFile);
    std::unique_ptr<Logger> takeLogger();
    void reportOnConsole(const QString &text);

    AppLogsOptions m_options;
    std::shared_ptr<LogWriter> m_writer;
    mutable std::mutex m_mutex;
    std::unique_ptr<Logger> m_logger;
    std::optional<QString> m_logFolderPath;
    CrashReportHook m_crashReportHook;
    bool m_quitHooked = false;
};

// The process-wide log.
extern AppLogs log;

} // namespace telvana
