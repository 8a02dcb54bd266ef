/*
 * Turns failures into report files and uploads them. Exceptions and logged errors become a
 * CrashEvent in the running process, pass the filter, are written by keep() and then posted. A
 * fatal signal can only leave a plain text file, which sendPending() converts to the same JSON
 * form at the next start. The handlers reach the reporter through the file's globals, which
 * start() fills before it installs them. A report file is deleted only after a successful upload,
 * so the folder doubles as the retry queue.
 */
#include "app/crash_reporter.h"

#include "api/api_exceptions.h"
#include "app/app_logs.h"
#include "app/app_paths.h"
#include "app/log_mask.h"
#include "app/user_only_permissions.h"
#include "models/json_read.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <typeinfo>
#include <unistd.h>

namespace telvana
{

namespace
{

constexpr const char *kSignalSuffix = ".signal";
constexpr const char *kReportSuffix = ".json";

// The permissions are set on each call, so a folder that already existed with wider access is
// narrowed too.
bool ensureUserOnlyFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, kUserOnlyFolder);
}

// What the signal handler needs, prepared beforehand: it may not allocate.
char g_signalFolder[1024] = { 0 };
// Holds the contexts as one line of JSON, renewed by refreshSignalPreamble() whenever they change.
char g_signalPreamble[8192] = { 0 };
// Whichever handler sets this first writes the report; a second crash while reporting skips
// straight to ending the process.
std::atomic<bool> g_crashing { false };
CrashReporter *g_reporter = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

QString demangle(const char *name)
{
    // The demangled text is allocated with malloc and has to be released with free, which accepts
    // null. If demangling fails, the raw name is used.
    int status = 0;
    char *plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && plain ? plain : name);
    std::free(plain);
    return result;
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGBUS:
        return "SIGBUS";
    default:
        return "SIGNAL";
    }
}

void writeAll(int fd, const char *text)
{
    size_t left = std::strlen(text);
    // write() may take only part of the text, so the loop goes on with the rest. It gives up on an
    // error, as there is nobody to report it to.
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

// Async-signal-safe as far as it goes: fixed buffers, open/write, backtrace_symbols_fd.
void onFatalSignal(int signal)
{
    // An empty folder means that no reporter is active; the signal then goes on to its default
    // action without a report.
    if (!g_crashing.exchange(true) && g_signalFolder[0] != 0) {
        char path[1200];
        char pid[32];
        int n = 0;
        long value = long(::getpid());
        char digits[32];
        // The process id is converted by hand because the printf family is not async-signal-safe.
        // Digits come out last first: 4207 gives 7, 0, 2, 4, and the loop below turns them round.
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && n < 30);
        for (int i = 0; i < n; ++i)
            pid[i] = digits[n - 1 - i];
        pid[n] = 0;
        path[0] = 0;
        // Keeps 64 bytes free for what follows: "/crash-" (7), at most 30 digits, ".signal" (7)
        // and the final zero make 45.
        std::strncat(path, g_signalFolder, sizeof path - 64);
        std::strcat(path, "/crash-");
        std::strcat(path, pid);
        std::strcat(path, kSignalSuffix);
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            // convertSignalReports() relies on this layout: the signal name on the first line, the
            // contexts on the second, the stack frames after that.
            writeAll(fd, signalName(signal));
            writeAll(fd, "\n");
            writeAll(fd, g_signalPreamble);
            writeAll(fd, "\n");
            void *frames[64];
            const int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
        }
        writeAll(STDERR_FILENO, "telvana: fatal signal ");
        writeAll(STDERR_FILENO, signalName(signal));
        writeAll(STDERR_FILENO, ", crash report written\n");
    }
    // With the default action restored, raising the signal again ends the process by that same
    // signal, so the parent sees the true cause. The signal is blocked while its handler runs and
    // takes effect when the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The fatal-signal handler runs on a stack of its own: after a stack overflow
// the thread's stack has no room left, and a handler on it would crash again
// before writing anything. The main thread's; other threads keep the default.
void useAlternateSignalStack()
{
    // Static, because the memory has to stay valid for as long as the stack is registered.
    alignas(16) static char stack[64 * 1024];
    stack_t alternate {};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    alternate.ss_flags = 0;
    if (::sigaltstack(&alternate, nullptr) != 0)
        writeAll(STDERR_FILENO, "telvana: no alternate signal stack\n");
}

void onTerminate()
{
    // The flag is taken before the capture, so that a signal raised while the report is being
    // built does not start a second one. The catch-all below keeps a failure of the reporting
    // itself from leaving the terminate handler.
    if (!g_crashing.exchange(true) && g_reporter) {
        try {
            const auto kept = g_reporter->captureException(std::current_exception());
            const QByteArray type = kept && !kept->exceptions.empty() ? kept->exceptions.front().type.toUtf8() : "";
            std::fprintf(stderr, "telvana: uncaught failure %s, crash report written\n", type.constData());
        } catch (...) {
        }
    }
    // Without this, abort() would enter onFatalSignal() for a failure that has been handled here.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

CrashReporter::CrashReporter(QObject *parent)
    : QObject(parent)
{
}

CrashReporter::~CrashReporter()
{
    // The handlers stay installed after this object is gone. Clearing both globals makes them skip
    // the report instead of using a dead reporter, and another instance leaves them untouched.
    if (g_reporter == this) {
        g_reporter = nullptr;
        g_signalFolder[0] = 0;
    }
}

QString CrashReporter::defaultFolder()
{
    return appDataFolder() + QStringLiteral("/crash_reports");
}

void CrashReporter::start(Options options)
{
    m_options = std::move(options);
    if (m_options.folder.isEmpty())
        m_options.folder = defaultFolder();
    ensureUserOnlyFolder(m_options.folder);
    if (m_options.installHandlers) {
        // Has to be set before refreshSignalPreamble(), which does nothing for a reporter other
        // than the registered one.
        g_reporter = this;
        const QByteArray folder = QFile::encodeName(m_options.folder);
        std::snprintf(g_signalFolder, sizeof g_signalFolder, "%s", folder.constData());
        refreshSignalPreamble();
        g_previousTerminate = std::set_terminate(onTerminate);
        useAlternateSignalStack();
        struct sigaction action {
        };
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        // SA_ONSTACK is what makes the handler use the alternate stack set up above.
        action.sa_flags = SA_ONSTACK;
        for (int signal : { SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS })
            ::sigaction(signal, &action, nullptr);
    }
    // Set before the early errors are replayed, because captureLoggedError() would otherwise put
    // them back into the queue. Old reports are sent before the replay, since the replay posts its
    // own files and sendPending() would post those a second time.
    m_started = true;
    sendPending();
    for (const auto &[error, stackTrace] : std::exchange(m_earlyErrors, {}))
        captureLoggedError(error, stackTrace);
}

void CrashReporter::captureLoggedError(const QString &error, const QString &stackTrace)
{
    // Errors beyond the first maxEarlyErrors are dropped, which bounds the memory used if start()
    // is never called.
    if (!m_started) {
        if (int(m_earlyErrors.size()) < maxEarlyErrors)
            m_earlyErrors.emplace_back(error, stackTrace);
        return;
    }
    CrashEvent event;
    event.level = QStringLiteral("error");
    event.timestamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    event.contexts = m_contexts;
    // Two frames are skipped, normally currentStackTrace() and this function, so the trace begins
    // at the caller.
    event.stackTrace = stackTrace.isEmpty() ? currentStackTrace(2) : stackTrace;
    CrashException logged;
    logged.type = QStringLiteral("LoggedError");
    logged.value = error;
    event.exceptions.push_back(logged);
    keepAndSend(std::move(event));
}

void CrashReporter::keepAndSend(CrashEvent event)
{
    if (m_options.beforeSend) {
        auto filtered = m_options.beforeSend(event);
        if (!filtered)
            return;
        // The filter may hand back a changed event, and that version is the one kept and sent.
        event = *filtered;
    }
    const QString file = keep(event);
    // The file is written before the upload, so a failed upload leaves something for the next
    // sendPending().
    if (!file.isEmpty() && !m_options.address.isEmpty())
        post(file);
}

void routeLoggedErrorsTo(AppLogs &logs, CrashReporter &reporter)
{
    // The hook can outlive the reporter; QPointer turns null when the reporter is destroyed and
    // the hook then does nothing.
    QPointer<CrashReporter> target(&reporter);
    logs.setCrashReportHook([target](const QString &error, const QString &stackTrace) {
        if (target)
            target->captureLoggedError(error, stackTrace);
    });
}

void CrashReporter::setContext(const QString &name, const Json &value)
{
    m_contexts[name.toStdString()] = value;
    refreshSignalPreamble();
}

void CrashReporter::refreshSignalPreamble()
{
    if (g_reporter != this)
        return;
    // dump() without an indent gives a single line, as the signal file format needs, since its
    // reader takes the contexts with one readLine().
    const std::string contexts = m_contexts.dump();
    std::snprintf(g_signalPreamble, sizeof g_signalPreamble, "%s", contexts.c_str());
}

void CrashReporter::run(const std::function<void()> &body)
{
    try {
        body();
    } catch (...) {
        captureException(std::current_exception());
        throw;
    }
}

CrashEvent CrashReporter::eventFor(std::exception_ptr failure) const
{
    CrashEvent event;
    event.timestamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    event.contexts = m_contexts;
    event.stackTrace = currentStackTrace(2);
    CrashException first;
    try {
        // Throwing the stored exception again is the way to learn its type. A null pointer throws
        // nothing and leaves the type as "unknown".
        if (failure)
            std::rethrow_exception(failure);
        first.type = QStringLiteral("unknown");
    } catch (const ApiException &error) {
        // This clause comes first, so an API failure is named by its kind and not by its C++ type.
        // The message is masked before it enters the report, as in the clause below.
        first.type = QString::fromLatin1(error.kindName());
        if (!error.message().isEmpty())
            first.value = LogMask::maskText(error.message());
    } catch (const std::exception &error) {
        first.type = demangle(typeid(error).name());
        if (error.what() && *error.what())
            first.value = LogMask::maskText(QString::fromUtf8(error.what()));
    } catch (...) {
        // Reached for thrown values that are no std::exception: after "throw 42" the type reads
        // "int", with no message.
        const std::type_info *type = abi::__cxa_current_exception_type();
        first.type = type ? demangle(type->name()) : QStringLiteral("unknown");
    }
    event.exceptions.push_back(first);
    return event;
}

std::optional<CrashEvent> CrashReporter::captureException(std::exception_ptr failure)
{
    CrashEvent event = eventFor(failure);
    if (m_options.beforeSend) {
        auto filtered = m_options.beforeSend(event);
        if (!filtered)
            return std::nullopt;
        event = *filtered;
    }
    // An empty name means that nothing was written, so there is nothing to post.
    const QString file = keep(event);
    if (!file.isEmpty() && !m_options.address.isEmpty())
        post(file);
    return event;
}

QString CrashReporter::keep(const CrashEvent &event)
{
    if (m_options.folder.isEmpty())
        return {};
    if (!ensureUserOnlyFolder(m_options.folder))
        return {};
    // A random UUID keeps reports apart, including several from the same process.
    const QString file = m_options.folder + QStringLiteral("/crash-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1String(kReportSuffix);
    // QSaveFile writes to a temporary file and commit() renames it, so sendPending() does not pick
    // up a half-written report under the final name.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.setPermissions(kUserOnlyFile); // the temporary file, renamed into place with these
    out.write(QByteArray::fromStdString(event.toJson().dump(2)));
    if (!out.commit())
        return {};
    QFile::setPermissions(file, kUserOnlyFile);
    return file;
}

void CrashReporter::convertSignalReports()
{
    const QDir dir(m_options.folder);
    for (const QString &name : dir.entryList({ QStringLiteral("*") + QLatin1String(kSignalSuffix) }, QDir::Files)) {
        QFile in(dir.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QString signal = QString::fromUtf8(in.readLine()).trimmed();
        const QByteArray contexts = in.readLine().trimmed();
        const QString trace = QString::fromUtf8(in.readAll());
        in.close();
        CrashEvent event;
        // The signal handler stores no time, so the file's modification time stands for the moment
        // of the crash.
        event.timestamp = QFileInfo(in).lastModified().toUTC().toString(Qt::ISODateWithMs);
        event.exceptions.push_back({ QStringLiteral("Signal"), signal });
        event.stackTrace = trace;
        const std::optional<Json> parsed = json::tryParse(contexts);
        if (parsed && parsed->is_object())
            event.contexts = *parsed;
        // The filter could not run inside the signal handler, so it is applied here.
        std::optional<CrashEvent> kept = event;
        if (m_options.beforeSend)
            kept = m_options.beforeSend(event);
        if (kept)
            keep(*kept);
        // Removed also when the filter dropped the report, or it would be converted again at each
        // start.
        QFile::remove(dir.filePath(name));
    }
}

void CrashReporter::sendPending()
{
    if (m_options.folder.isEmpty())
        return;
    // Converting comes first, so that the JSON files it makes are in the listing below and go out
    // in the same pass. It happens without an address too, and the reports then stay in the
    // folder.
    convertSignalReports();
    if (m_options.address.isEmpty())
        return;
    const QDir dir(m_options.folder);
    for (const QString &name : dir.entryList({ QStringLiteral("*") + QLatin1String(kReportSuffix) }, QDir::Files))
        post(dir.filePath(name));
}

void CrashReporter::post(const QString &file)
{
    const QUrl url(m_options.address);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->post(request, in.readAll());
    // The reply arrives through the event loop. In onTerminate() the process aborts before that,
    // so the file stays and goes out at the next start. With this object as the context, the
    // lambda is not called after its destruction.
    connect(reply, &QNetworkReply::finished, this, [this, reply, file] {
        reply->deleteLater();
        // Without an HTTP answer the attribute is empty and reads as 0, which counts as a failure.
        // Only a status from 200 to 299 deletes the file.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            QFile::remove(file);
            Q_EMIT reportSent(file);
        }
    });
}

QString CrashReporter::currentStackTrace(int skip)
{
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    char **symbols = ::backtrace_symbols(frames, count);
    QStringList lines;
    // Numbering starts again after the skipped frames: with skip 2 and 5 frames, frames 2 to 4
    // become #0 to #2. If the symbols could not be allocated, the lines carry numbers only.
    for (int i = skip; i < count; ++i)
        lines << QStringLiteral("#%1 %2").arg(i - skip).arg(symbols ? QString::fromLocal8Bit(symbols[i]) : QString());
    // The array and its strings are one allocation, so a single free releases them all.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

CrashReporter &crashReporter()
{
    // Created on first use and never deleted, so it stays valid for the handlers while the process
    // shuts down.
    static auto *reporter = new CrashReporter;
    return *reporter;
}

} // namespace telvana
