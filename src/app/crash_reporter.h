#pragma once

#include "app/crash_event.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace telvana
{

// Crash reporting of the process. Uncaught exceptions (std::terminate) and
// fatal signals write a report into a folder of the application data; the
// reports are sent to the configured address at start and as they are made.
// With an empty address nothing leaves the machine: the reports stay in the
// folder. The filter runs on every report before it is kept.
class CrashReporter : public QObject
{
    Q_OBJECT
public:
    using BeforeSend = std::function<std::optional<CrashEvent>(const CrashEvent &)>;

    struct Options {
        QString address; // where reports are posted; empty: kept only
        QString folder; // empty: <application data>/crash_reports
        double tracesSampleRate = 1.0;
        BeforeSend beforeSend; // empty: every report is kept
        bool installHandlers = true; // terminate and fatal-signal handlers
    };

    explicit CrashReporter(QObject *parent = nullptr);
    ~CrashReporter() override;

    // Prepares the folder, installs the handlers and sends what an earlier run left.
    void start(Options options);
    bool started() const { return m_started; }
    const QString &folder() const { return m_options.folder; }

    // A context attached to every later report ("version" = the AppInfo map).
    void setContext(const QString &name, const Json &value);

    // Runs the body; a failure that escapes it is reported and then rethrown.
    void run(const std::function<void()> &body);

    // Builds, filters, keeps and (with an address) sends a report of the failure.
    // Returns the report kept, or nothing when the filter dropped it.
    std::optional<CrashEvent> captureException(std::exception_ptr failure);

    // An error or warning logged while no logger existed: reported at once
    // once the reporter runs; until then kept (the first few) and reported by
    // start(). Level "error", the logged text as its value.
    void captureLoggedError(const QString &error, const QString &stackTrace);
    static constexpr int maxEarlyErrors = 20;

    // The report of a failure: type name (an API failure's kind name, else the
    // C++ type) and message; the stack trace of the place it is called from.
    CrashEvent eventFor(std::exception_ptr failure) const;

    // Turns the reports left by earlier runs into sendable ones and posts them.
    void sendPending();

    static QString currentStackTrace(int skip = 1);
    static QString defaultFolder();

Q_SIGNALS:
    void reportSent(const QString &file);

private:
    QString keep(const CrashEvent &event);
    void post(const QString &file);
    void convertSignalReports();
    void refreshSignalPreamble();

    void keepAndSend(CrashEvent event);

    Options m_options;
    Json m_contexts = Json::object();
    std::vector<std::pair<QString, QString>> m_earlyErrors;
    bool m_started = false;
    QNetworkAccessManager *m_network = nullptr;
};

// The process's crash reporter.
CrashReporter &crashReporter();

class AppLogs;
// Sends what `logs` reports while it has no logger (before the start-up made
// one, inside deleteLogs, after dispose) to `reporter`.
void routeLoggedErrorsTo(AppLogs &logs, CrashReporter &reporter);

} // namespace telvana
