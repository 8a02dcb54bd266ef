#pragma once

#include "bloc/base_bloc.h"
#include "bloc/settings/settings_debug/settings_debug_state.h"

#include <functional>

namespace telvana
{

class AppLogs;

// The log-file tools of the user debug level: show the log folder in the
// desktop's file manager, erase the log.
class SettingsDebugBloc : public BaseBloc<SettingsDebugEvent, SettingsDebugState>
{
public:
    // Opens a folder in the file manager; false when it could not be started.
    using FolderOpener = std::function<bool(const QString &folder)>;

    SettingsDebugBloc(AppLogs &logs, FolderOpener openFolder);

    // The log file's path; "Not set" stands for the folder while the log has none.
    QString logFile() const;

private:
    QCoro::Task<> _settingsDebugShowLogsEvent(SettingsDebugShowLogsEvent event, Emitter emitter);
    QCoro::Task<> _settingsDebugEraseLogsEvent(SettingsDebugEraseLogsEvent event, Emitter emitter);
    QCoro::Task<> _settingsDebugShareLogsEvent(SettingsDebugShareLogsEvent event, Emitter emitter);

    AppLogs &m_logs;
    FolderOpener m_openFolder;
};

} // namespace telvana
