#pragma once

#include "bloc/base_bloc.h"
#include "bloc/debug/debug_event.h"
#include "bloc/debug/debug_state.h"

namespace telvana
{

class AppInfoRepository;
class AppLogs;
class AudioDeviceRepository;
class PushManager;
class RepositoryRegistry;
class SettingsRepository;
class UserRepository;

// The repositories the debug screen reads.
struct DebugRepositories {
    UserRepository &user;
    AppInfoRepository &appInfo;
    SettingsRepository &settings;
    AudioDeviceRepository &audioDevices;

    static DebugRepositories of(RepositoryRegistry &registry);
};

// The debug screen's state object: the stored data to dump, the audio
// devices, and the registration-server override, stored at once after each
// valid edit. It lives as long as the page.
class DebugBloc : public BaseBloc<DebugEvent, DebugState>
{
public:
    explicit DebugBloc(DebugRepositories repositories);
    // `logs`: the log whose file is exported and erased; `push`: the push-token source.
    DebugBloc(DebugRepositories repositories, AppLogs &logs, PushManager &push);

    // The file the log writes into, in the log folder.
    static constexpr const char *logFileName = "appLogs-latest.log";

private:
    QCoro::Task<> _loadPushTokenDebugEvent(LoadPushTokenDebugEvent event, Emitter emitter);
    QCoro::Task<> _loadDevicesDebugEvent(LoadDevicesDebugEvent event, Emitter emitter);
    QCoro::Task<> _checkPermissionsDebugEvent(CheckPermissionsDebugEvent event, Emitter emitter);
    QCoro::Task<> _updateRegistrationServerDebugEvent(UpdateRegistrationServerDebugEvent event, Emitter emitter);
    QCoro::Task<> _exportFileLogDebugEvent(ExportFileLogDebugEvent event, Emitter emitter);
    QCoro::Task<> _eraseFileLogDebugEvent(EraseFileLogDebugEvent event, Emitter emitter);
    QCoro::Task<> _reloadStateDebugEvent(ReloadStateDebugEvent event, Emitter emitter);

    DebugState storedState() const;
    void addLoads();

    DebugRepositories m_repositories;
    AppLogs &m_logs;
    PushManager &m_push;
};

} // namespace telvana
