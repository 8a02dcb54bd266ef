/*
 * Opens a received file with the desktop's default program or shows it in the file manager,
 * depending on what receivedFileOpening says about its name. Either way ends in one shared report
 * function, which calls the caller back at most once. Program start and D-Bus call both run
 * without blocking, and a file manager that is absent or answers with an error is replaced by
 * opening the folder.
 */
#include "bloc/messenger_dialog_chat/components/received_file_opener.h"

#include "app/app_logs.h"
#include "bloc/messenger_dialog_chat/components/media_rules.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace telvana
{

namespace
{

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// Reports once, on the event loop, while the context lives.
std::function<void(bool)> reporter(QObject *context, std::function<void(bool)> done)
{
    // The report function is copied into several lambdas; the shared flag lets all copies count as
    // one.
    auto once = std::make_shared<bool>(false);
    QPointer<QObject> guarded(context);
    return [guarded, once, done = std::move(done)](bool ok) {
        if (*once)
            return;
        *once = true;
        // The zero timer makes even an immediate failure arrive after the caller has returned. The
        // context is checked when the timer fires, since it may be destroyed in between.
        QTimer::singleShot(0, QCoreApplication::instance(), [guarded, done, ok] {
            if (guarded && done)
                done(ok);
        });
    };
}

// Starts the default program for `target`; reports whether it started.
void startDefaultProgram(const QString &target, const std::function<void(bool)> &report)
{
    QStringList command = ReceivedFileOpener::defaultProgramCommand();
    if (command.isEmpty()) {
        log.w("ReceivedFileOpener", QStringLiteral("startDefaultProgram: no desktop opener found"));
        report(false);
        return;
    }
    // Owned by the application, so closing the chat does not end the opener; the handlers below
    // delete the object.
    auto *process = new QProcess(QCoreApplication::instance());
    const QString program = command.takeFirst();
    process->setProgram(program);
    // The target is an argument of its own, so blanks need no quoting: with gio the arguments for
    // "/tmp/a b.pdf" are "open" and that path.
    process->setArguments(command << target);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::started, process, [report] { report(true); });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, report, program](QProcess::ProcessError error) {
            // After a failed start no finished signal follows, so the object is deleted here. A
            // crash comes after the start was reported and does lead to finished.
            if (error == QProcess::FailedToStart) {
                log.e(
                    "ReceivedFileOpener", QStringLiteral("startDefaultProgram: %1 could not be started").arg(program));
                report(false);
                process->deleteLater();
            }
        });
    // The exit code is not looked at: the opener reports its own failures.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start();
}

// Shows the file in the file manager: the desktop's file-manager service
// when it runs or can be started, else the folder with its default program.
void reveal(const QString &path, const std::function<void(bool)> &report)
{
    const QString folder = QFileInfo(path).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *busInterface = bus.isConnected() ? bus.interface() : nullptr;
    bool hasFileManager = false;
    if (busInterface) {
        // The first test finds a service that is running, the second one that the bus can start on
        // demand. A failed query yields false or an empty list and so leads to the fallback.
        hasFileManager = busInterface->isServiceRegistered(fileManagerService).value()
            || busInterface->activatableServiceNames().value().contains(fileManagerService);
    }
    if (!hasFileManager) {
        startDefaultProgram(folder, report);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService,
        QStringLiteral("/org/freedesktop/FileManager1"), fileManagerService, QStringLiteral("ShowItems"));
    // The service expects file URIs, not plain paths.
    call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
    // The call does not block. Without an answer in 5000 milliseconds it ends as an error, and the
    // folder is opened instead.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, report] {
        watcher->deleteLater();
        if (watcher->isError()) {
            log.w("ReceivedFileOpener",
                QStringLiteral("reveal: the file manager refused: %1").arg(watcher->error().message()));
            startDefaultProgram(folder, report);
            return;
        }
        report(true);
    });
}

} // namespace

QStringList ReceivedFileOpener::defaultProgramCommand()
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return { xdgOpen };
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty())
        return { gio, QStringLiteral("open") };
    return {};
}

void ReceivedFileOpener::open(const QString &path, QObject *context, std::function<void(bool)> done)
{
    // The callback is moved away here, so from now on every outcome must go through report.
    const auto report = reporter(context, std::move(done));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        log.w("ReceivedFileOpener", QStringLiteral("open: no file to open"));
        report(false);
        return;
    }
    const QString absolute = info.absoluteFilePath();
    // The choice rests on the file's name; its content is not looked at.
    if (receivedFileOpening(info.fileName()) == ReceivedFileOpening::open) {
        log.d("ReceivedFileOpener", QStringLiteral("open: with the default program"));
        startDefaultProgram(absolute, report);
        return;
    }
    log.d("ReceivedFileOpener", QStringLiteral("open: kind not allowed to open, shown in the file manager"));
    reveal(absolute, report);
}

} // namespace telvana
