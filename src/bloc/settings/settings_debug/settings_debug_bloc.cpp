/*
 * Runs the log-file operations and reports each one as a series of states: loading first, then
 * loaded or error. Standard exceptions from the log object or the folder opener are caught, logged
 * and turned into such a final state, which the page needs to enable its buttons again. The
 * messages are English texts that the page translates.
 */
#include "bloc/settings/settings_debug/settings_debug_bloc.h"

#include "app/app_logs.h"

#include <QFileInfo>

namespace telvana
{

SettingsDebugBloc::SettingsDebugBloc(AppLogs &logs, FolderOpener openFolder)
    : BaseBloc(SettingsDebugLoadedState {})
    , m_logs(logs)
    , m_openFolder(std::move(openFolder))
{
    on<SettingsDebugShowLogsEvent>(&SettingsDebugBloc::_settingsDebugShowLogsEvent);
    on<SettingsDebugEraseLogsEvent>(&SettingsDebugBloc::_settingsDebugEraseLogsEvent);
    on<SettingsDebugShareLogsEvent>(&SettingsDebugBloc::_settingsDebugShareLogsEvent);
}

QString SettingsDebugBloc::logFile() const
{
    return m_logs.logFolderPath().value_or(QStringLiteral("Not set")) + QStringLiteral("/appLogs-latest.log");
}

QCoro::Task<> SettingsDebugBloc::_settingsDebugShowLogsEvent(SettingsDebugShowLogsEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_settingsDebugShowLogsEvent"));
    emitter(SettingsDebugLoadingState {});
    try {
        const QFileInfo file(logFile());
        // The folder is tested as well as the file: without one, logFile() gives the relative path
        // "Not set/appLogs-latest.log", which says nothing about a real log.
        if (!m_logs.logFolderPath() || !file.exists()) {
            emitter(SettingsDebugErrorState { QStringLiteral("No log file found") });
            co_return;
        }
        const QString folder = file.absolutePath();
        bool opened = false;
        // The inner try treats an opener that throws like one that returns false or is empty, so
        // the user still gets the folder's path. The outer catch would give only the general
        // failure message.
        try {
            opened = m_openFolder && m_openFolder(folder);
        } catch (const std::exception &error) {
            log.e(this, QStringLiteral("_settingsDebugShowLogsEvent open folder"), error);
        }
        if (opened) {
            emitter(SettingsDebugLoadedState { QStringLiteral("Opened folder containing log file") });
        } else {
            log.e(this, QStringLiteral("_settingsDebugShowLogsEvent open folder"));
            // A loaded state, not an error, since the log file was found. The page looks for this
            // exact prefix to split off the path, so the two texts must change together.
            emitter(SettingsDebugLoadedState { QStringLiteral("Log file location: ") + folder });
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_settingsDebugShowLogsEvent"), error);
        emitter(SettingsDebugErrorState { QStringLiteral("Failed to open log file location") });
    }
}

QCoro::Task<> SettingsDebugBloc::_settingsDebugEraseLogsEvent(SettingsDebugEraseLogsEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_settingsDebugEraseLogsEvent"));
    emitter(SettingsDebugLoadingState {});
    // Carries the outcome past the catch block, so the final state is emitted outside the try and
    // an exception from emitting is not taken for a failed erase.
    bool erased = false;
    try {
        co_await m_logs.deleteLogs();
        erased = true;
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_settingsDebugEraseLogsEvent"), error);
    }
    if (erased)
        emitter(SettingsDebugLoadedState { QStringLiteral("Log file erased successfully") });
    else
        emitter(SettingsDebugErrorState { QStringLiteral("Failed to erase log file") });
}

QCoro::Task<> SettingsDebugBloc::_settingsDebugShareLogsEvent(SettingsDebugShareLogsEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_settingsDebugShareLogsEvent"));
    emitter(SettingsDebugLoadingState {});
    bool shared = false;
    try {
        co_await m_logs.shareLogs();
        shared = true;
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_settingsDebugShareLogsEvent"), error);
    }
    // Success carries no message, so the page shows none.
    if (shared)
        emitter(SettingsDebugLoadedState {});
    else
        emitter(SettingsDebugErrorState { QStringLiteral("Failed to share log file") });
}

} // namespace telvana
