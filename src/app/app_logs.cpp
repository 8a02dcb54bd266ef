/*
 * Turns log calls into masked lines and passes them to the current logger, or to a Qt logging
 * category and the crash-report hook while there is none. Each switch of debug logging builds a
 * whole new logger, swaps it in under m_mutex and closes the old one outside the lock. The outputs
 * of successive loggers share one writer, so queued lines must be drained before the files are
 * deleted or shown. Failure to set up the file leaves a console-only logger in place and still
 * reaches the caller as an exception.
 */
#include "app/app_logs.h"

#include "app/app_debug.h"
#include "app/console_log_output.h"
#include "app/debug_mode_filter.h"
#include "app/log_file_output.h"
#include "app/log_mask.h"
#include "app/log_printer.h"
#include "app/log_writer.h"
#include "app/logger.h"
#include "app/release_filter.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>
#include <stdexcept>

namespace telvana
{

// Constructed during static initialisation, before main, so the constructor must not need a
// QCoreApplication; the quit hook is made in initialization().
AppLogs log;

namespace
{
// The developer log: where lines go while no logger exists. Debug lines are
// shown with QT_LOGGING_RULES="telvana.developer.debug=true".
Q_LOGGING_CATEGORY(developerLog, "telvana.developer", QtInfoMsg)

const char *kNoLogFile = "No log file found";
} // namespace

AppLogs::AppLogs()
    : AppLogs(AppLogsOptions {})
{
}

AppLogs::AppLogs(AppLogsOptions options)
    : m_options(std::move(options))
{
    // Fills the empty clock and console, because calling an empty std::function throws; debug,
    // documentsFolder and openUrl may stay empty and are resolved where they are used.
    if (!m_options.clock)
        m_options.clock = systemLogTime;
    if (!m_options.console)
        m_options.console = printToStandardOutput;
}

AppLogs::~AppLogs()
{
    // The logger is closed and destroyed before the members go, because its outputs were given the
    // shared writer and closing may still queue lines for it.
    auto logger = takeLogger();
    if (logger)
        logger->close();
    logger.reset();
    // m_writer's destructor writes what is still queued and stops the thread.
}

AppDebug &AppLogs::debug() const
{
    return m_options.debug ? *m_options.debug : appDebug();
}

std::shared_ptr<LogWriter> AppLogs::writer()
{
    if (!m_writer)
        m_writer = std::make_shared<LogWriter>();
    return m_writer;
}

void AppLogs::d(const LogTag &tag, const QString &message, const LogError &error, const QString &stackTrace)
{
    write(LogLevel::debug, tag, message, error, stackTrace);
}

void AppLogs::w(const LogTag &tag, const QString &message, const LogError &error, const QString &stackTrace)
{
    write(LogLevel::warning, tag, message, error, stackTrace);
}

void AppLogs::e(const LogTag &tag, const QString &message, const LogError &error, const QString &stackTrace)
{
    write(LogLevel::error, tag, message, error, stackTrace);
}

// With a tag named Call whose identity is 42 and the message close, gives Call@42:close, or
// Call:close when identities are off or the tag is plain text.
QString AppLogs::messageText(const LogTag &tag, const QString &message, bool objectIdentity)
{
    QString text;
    text.reserve(tag.name().size() + message.size() + 12);
    text += tag.name();
    if (!tag.isText() && objectIdentity) {
        text += QLatin1Char('@');
        text += QString::number(tag.identityHash());
    }
    text += QLatin1Char(':');
    text += message;
    return text;
}

void AppLogs::write(
    LogLevel level, const LogTag &tag, const QString &message, const LogError &error, const QString &stackTrace)
{
    std::unique_lock lock(m_mutex);
    if (!m_logger) {
        // Unlocks first, since a crash-report hook that logs would otherwise wait for ever on this
        // non-recursive mutex.
        lock.unlock();
        writeWithoutLogger(level, messageText(tag, message, debug().objectIdentity()), error, stackTrace);
        return;
    }
    // Filtered lines leave before the cost of masking and formatting.
    if (!m_logger->shouldLog(level))
        return;
    const QString maskedError = error.present() ? LogMask::maskText(error.text()) : QString();
    const QString line = LogPrinter::format(level, m_options.clock(),
        LogMask::maskText(messageText(tag, message, debug().objectIdentity())),
        error.present() ? &maskedError : nullptr);
    m_logger->log(level, line);
}

void AppLogs::writeWithoutLogger(LogLevel level, const QString &text, const LogError &error, const QString &stackTrace)
{
    // Once a hook is set, an error or anything above it is reported; a warning only if it carries
    // an error and debug mode is on. A warning without an error never is.
    const bool report = m_crashReportHook
        && (level >= LogLevel::error || (level == LogLevel::warning && error.present() && debug().isDebugEnabled()));
    const QtMsgType type = level >= LogLevel::error ? QtCriticalMsg
        : level == LogLevel::warning                ? QtWarningMsg
                                                    : QtDebugMsg;
    // Debug lines lie below the category's default info threshold, so they normally end here; a
    // report still has to pass even when the category is silenced.
    if (!developerLog().isEnabled(type) && !report)
        return; // nothing to mask: the line goes nowhere
    const QString maskedError = error.present() ? LogMask::maskText(error.text()) : QString();
    const QString maskedTrace = LogMask::maskText(stackTrace);
    QString line = LogMask::maskText(text);
    if (error.present())
        line += QStringLiteral("  ERROR: ") + maskedError;
    if (!maskedTrace.isEmpty())
        line += QLatin1Char('\n') + maskedTrace;
    switch (type) {
    case QtCriticalMsg:
        qCCritical(developerLog).noquote() << line;
        break;
    case QtWarningMsg:
        qCWarning(developerLog).noquote() << line;
        break;
    default:
        qCDebug(developerLog).noquote() << line;
        break;
    }
    if (report)
        m_crashReportHook(maskedError, maskedTrace);
}

void AppLogs::setCrashReportHook(CrashReportHook hook)
{
    m_crashReportHook = std::move(hook);
}

void AppLogs::reportOnConsole(const QString &text)
{
    qCWarning(developerLog).noquote() << QStringLiteral("AppLogs:") << text;
}

// Builds a logger without starting or installing it, so a throw here leaves the current one in
// place. Must be called without m_mutex held, which is taken below to store the folder.
std::unique_ptr<Logger> AppLogs::buildLogger(bool debugMode, bool withFile)
{
    std::vector<std::unique_ptr<LogOutput>> outputs;
    outputs.push_back(std::make_unique<ConsoleLogOutput>(writer(), m_options.console));
    if (withFile) {
        QString documents = m_options.documentsFolder;
        if (documents.isEmpty())
            documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            throw std::runtime_error("cannot build the log file: no documents folder");
        const QString folder = documents + QStringLiteral("/QORlogs");
        if (!LogFileOutput::ensureFolder(folder)) {
            reportOnConsole(QStringLiteral("cannot create the log folder ") + folder);
            throw std::runtime_error(("cannot create the log folder " + folder).toStdString());
        }
        {
            // Stored before the file is opened, so deleteLogs() and shareLogs() can find the
            // folder even if opening fails later.
            std::lock_guard lock(m_mutex);
            m_logFolderPath = folder;
        }
        LogFileOutputOptions fileOptions;
        fileOptions.folder = folder;
        fileOptions.maxFileSize = m_options.maxFileSize;
        fileOptions.writeInterval = m_options.writeInterval;
        fileOptions.rotationInterval = m_options.rotationInterval;
        fileOptions.clock = m_options.clock;
        fileOptions.console = m_options.console;
        outputs.push_back(std::make_unique<LogFileOutput>(writer(), std::move(fileOptions)));
    }
    std::unique_ptr<LogFilter> filter;
    if (debugMode)
        filter = std::make_unique<DebugModeFilter>();
    else
        filter = std::make_unique<ReleaseFilter>();
    return std::make_unique<Logger>(std::move(filter), std::move(outputs));
}

std::unique_ptr<Logger> AppLogs::takeLogger()
{
    std::lock_guard lock(m_mutex);
    return std::move(m_logger);
}

// The new logger takes over at once, so that no line is lost in between; the
// replaced one is closed before the new one opens the file: its waiting lines
// are queued for the writer first, so one file is never written or rotated by
// two outputs at once. Lines that reach the new logger before its file is
// open wait in memory.
void AppLogs::installLogger(std::unique_ptr<Logger> next, bool debugMode)
{
    Logger *const started = next.get();
    std::unique_ptr<Logger> previous;
    {
        std::lock_guard lock(m_mutex);
        previous = std::exchange(m_logger, std::move(next));
    }
    // Closed outside the lock, so that callers logging meanwhile reach the new logger instead of
    // waiting.
    if (previous) {
        previous->close();
        previous.reset();
    }
    try {
        started->start();
    } catch (const std::exception &error) {
        reportOnConsole(QString::fromUtf8(error.what()) + QStringLiteral("; logging to the console only"));
        // The fallback is built and started before the swap, so the failed logger keeps taking
        // lines until a working one replaces it.
        auto fallback = buildLogger(debugMode, false);
        fallback->start();
        std::unique_ptr<Logger> failed;
        {
            std::lock_guard lock(m_mutex);
            failed = std::exchange(m_logger, std::move(fallback));
        }
        failed->close(); // its console lines still get printed
        throw;
    }
}

QCoro::Task<bool> AppLogs::initialization()
{
    d(this, QStringLiteral("initialization"));
    // Hooked once, as each repeated initialization would otherwise add another flush at quitting.
    // Without an application object the flag stays false and the next run tries again.
    if (!m_quitHooked && QCoreApplication::instance()) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { flushAndWait(); });
        m_quitHooked = true;
    }
    const bool debugMode = debug().isDebugEnabled();
    buildAndInstall(debugMode, debugMode);
    co_return true;
}

void AppLogs::enableDebugLogging()
{
    buildAndInstall(true, true);
}

void AppLogs::buildAndInstall(bool debugMode, bool withFile)
{
    std::unique_ptr<Logger> next;
    try {
        next = buildLogger(debugMode, withFile);
    } catch (const std::exception &error) {
        // The caller hears of the failure; the console keeps logging meanwhile.
        reportOnConsole(QString::fromUtf8(error.what()) + QStringLiteral("; logging to the console only"));
        auto fallback = buildLogger(debugMode, false);
        // Unlike installLogger(), this leaves a short gap with no logger, in which lines go to the
        // developer log.
        if (auto previous = takeLogger())
            previous->close();
        fallback->start();
        std::lock_guard lock(m_mutex);
        m_logger = std::move(fallback);
        throw;
    }
    installLogger(std::move(next), debugMode);
}

void AppLogs::disableDebugLogging()
{
    buildAndInstall(false, false);
}

QCoro::Task<> AppLogs::deleteLogs()
{
    d(this, QStringLiteral("deleteLogs"));
    const auto folder = logFolderPath();
    if (!folder)
        throw std::runtime_error(kNoLogFile);
    // Order matters: the logger is closed and the writer drained so that nothing still queued is
    // written to the folder after its removal. Until enableDebugLogging() installs a new logger,
    // lines take the path without one.
    if (auto logger = takeLogger())
        logger->close();
    if (m_writer)
        m_writer->drain();
    co_await QCoro::sleepFor(m_options.deletePause);
    if (!QDir(*folder).removeRecursively())
        reportOnConsole(QStringLiteral("could not delete everything in ") + *folder);
    // Debug logging is on afterwards even if it was off before; buildLogger() creates the folder
    // again.
    enableDebugLogging();
}

QCoro::Task<> AppLogs::shareLogs()
{
    d(this, QStringLiteral("shareLogs"));
    const auto folder = logFolderPath();
    if (!folder)
        throw std::runtime_error(kNoLogFile);
    try {
        const QDir dir(*folder);
        if (!dir.exists())
            throw std::runtime_error(("cannot list the log folder " + *folder).toStdString());
        // Waiting lines are written first, so the files are up to date when the folder opens.
        flushAndWait();
        const QUrl url = QUrl::fromLocalFile(*folder);
        // Opening a URL needs a QGuiApplication; under a plain QCoreApplication the cast gives
        // null and the folder counts as not opened.
        const bool opened = m_options.openUrl
            ? m_options.openUrl(url)
            : (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QDesktopServices::openUrl(url));
        if (!opened)
            throw std::runtime_error(("no file manager could open the log folder " + *folder).toStdString());
    } catch (const std::exception &error) {
        e(this, QStringLiteral("shareLogs share error"), error);
        throw;
    }
    co_return;
}

QCoro::Task<> AppLogs::dispose()
{
    if (auto logger = takeLogger())
        logger->close();
    if (m_writer)
        m_writer->drain();
    {
        // Forgetting the folder makes deleteLogs() and shareLogs() throw until a file output is
        // built again; the writer is kept for reuse.
        std::lock_guard lock(m_mutex);
        m_logFolderPath.reset();
    }
    co_await App::dispose();
}

std::optional<QString> AppLogs::logFolderPath() const
{
    std::lock_guard lock(m_mutex);
    return m_logFolderPath;
}

bool AppLogs::hasLogger() const
{
    std::lock_guard lock(m_mutex);
    return m_logger != nullptr;
}

void AppLogs::flushAndWait()
{
    {
        // The lock covers only the flush; waiting for the writer outside it lets other callers go
        // on logging.
        std::lock_guard lock(m_mutex);
        if (m_logger)
            m_logger->flush();
    }
    if (m_writer)
        m_writer->drain();
}

} // namespace telvana
