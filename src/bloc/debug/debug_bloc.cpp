/*
 * Gathers what the debug screen shows and carries out its actions. A new bloc starts from a state
 * built out of stored data, then queues loads; those for the push token and the audio devices each
 * emit a copy of the current state with their own fields filled in. Registration-server edits are
 * checked, stored when valid and reported through formStatus. Exporting and erasing the log emit
 * no state, and their failures are logged.
 */
#include "bloc/debug/debug_bloc.h"

#include "app/app_logs.h"
#include "app/app_push_manager.h"
#include "repositories/app_info_repository.h"
#include "repositories/audio_device_repository.h"
#include "repositories/repository_registry.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace telvana
{

DebugRepositories DebugRepositories::of(RepositoryRegistry &registry)
{
    // Positional: the order must follow the member order of DebugRepositories. The members are
    // references, so the repositories must outlive the bloc that keeps them.
    return { registry.userRepository(), registry.appInfoRepository(), registry.settingsRepository(),
        registry.audioDeviceRepository() };
}

DebugBloc::DebugBloc(DebugRepositories repositories)
    : DebugBloc(repositories, log, appPushManager())
{
}

// The base class is built before the members, so the first state reads the parameter;
// storedState() would go through m_repositories, which does not exist yet.
DebugBloc::DebugBloc(DebugRepositories repositories, AppLogs &logs, PushManager &push)
    : BaseBloc(DebugState::init(
        repositories.appInfo.getAppInfo(), repositories.settings.getSettings(), repositories.user.getUser()))
    , m_repositories(repositories)
    , m_logs(logs)
    , m_push(push)
{
    log.d(this, QStringLiteral("constructor"));
    on<LoadPushTokenDebugEvent>(&DebugBloc::_loadPushTokenDebugEvent);
    on<LoadDevicesDebugEvent>(&DebugBloc::_loadDevicesDebugEvent);
    on<CheckPermissionsDebugEvent>(&DebugBloc::_checkPermissionsDebugEvent);
    on<UpdateRegistrationServerDebugEvent>(&DebugBloc::_updateRegistrationServerDebugEvent);
    on<ExportFileLogDebugEvent>(&DebugBloc::_exportFileLogDebugEvent);
    on<EraseFileLogDebugEvent>(&DebugBloc::_eraseFileLogDebugEvent);
    on<ReloadStateDebugEvent>(&DebugBloc::_reloadStateDebugEvent);
    // The handlers above are registered before these first events are queued.
    addLoads();
}

void DebugBloc::addLoads()
{
    add(LoadPushTokenDebugEvent {});
    add(LoadDevicesDebugEvent {});
    add(CheckPermissionsDebugEvent {});
}

DebugState DebugBloc::storedState() const
{
    return DebugState::init(
        m_repositories.appInfo.getAppInfo(), m_repositories.settings.getSettings(), m_repositories.user.getUser());
}

QCoro::Task<> DebugBloc::_loadPushTokenDebugEvent(LoadPushTokenDebugEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_loadPushTokenDebugEvent"));
    const std::optional<QString> token = co_await m_push.getPushToken();
    // Copied after the wait, not before: another handler may have emitted meanwhile, and an older
    // copy would undo its fields.
    DebugState next = state();
    next.pushToken = token;
    emitter(std::move(next));
}

QCoro::Task<> DebugBloc::_loadDevicesDebugEvent(LoadDevicesDebugEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_loadDevicesDebugEvent"));
    AudioDeviceRepository &devices = m_repositories.audioDevices;
    // All four start here; each answers none on failure.
    auto defaultInput = devices.getDefaultInputDevice();
    auto defaultOutput = devices.getDefaultOutputDevice();
    auto inputs = devices.getInputDevices();
    auto outputs = devices.getOutputDevices();
    // The calls already run, so the order of these waits does not matter and the total is about
    // the slowest call, not the sum. One emission then delivers all four results together.
    const std::optional<AudioDevice> defaultInputDevice = co_await std::move(defaultInput);
    const std::optional<AudioDevice> defaultOutputDevice = co_await std::move(defaultOutput);
    const std::optional<QList<AudioDevice>> inputDevices = co_await std::move(inputs);
    const std::optional<QList<AudioDevice>> outputDevices = co_await std::move(outputs);
    DebugState next = state();
    next.defaultInputDevice = defaultInputDevice;
    next.defaultOutputDevice = defaultOutputDevice;
    next.inputDevices = inputDevices;
    next.outputDevices = outputDevices;
    emitter(std::move(next));
}

// Emits nothing, so the permissions tab keeps showing null values.
QCoro::Task<> DebugBloc::_checkPermissionsDebugEvent(CheckPermissionsDebugEvent, Emitter)
{
    log.d(this, QStringLiteral("_checkPermissionsDebugEvent"));
    log.d(this, QStringLiteral("_checkPermissionsDebugEvent: unsupported platform, Android only"));
    co_return;
}

// An edit is emitted whether valid or not, so the field can show the typed text with its error.
// The settings copy in the state is left as it was; the storage tab shows a new override after a
// reload.
QCoro::Task<> DebugBloc::_updateRegistrationServerDebugEvent(UpdateRegistrationServerDebugEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_updateRegistrationServerDebugEvent"));
    const RegistrationServer input = RegistrationServer::dirty(event.text);
    DebugState next = state();
    next.registrationServer = input;
    if (input.isValid()) {
        // Stored at once, exactly as typed, into the freshly read tree.
        Settings tree = m_repositories.settings.getSettings();
        tree.debugSettings.registrationServer = input.value;
        co_await m_repositories.settings.setSettings(std::move(tree));
        next.formStatus = FormzSubmissionStatus::success;
    } else {
        // Not stored: the last valid value stays in force.
        next.formStatus = FormzSubmissionStatus::canceled;
    }
    emitter(std::move(next));
}

QCoro::Task<> DebugBloc::_exportFileLogDebugEvent(ExportFileLogDebugEvent event, Emitter)
{
    log.d(this, QStringLiteral("_exportFileLogDebugEvent"));
    try {
        const std::optional<QString> folder = m_logs.logFolderPath();
        const QString source = folder ? QDir(*folder).filePath(QString::fromLatin1(logFileName)) : QString();
        if (source.isEmpty() || !QFileInfo::exists(source)) {
            log.d(this, QStringLiteral("_exportFileLogDebugEvent: there is no log file to export"));
            co_return;
        }
        // Entries still waiting in the log must reach the file first, or the copy would lack the
        // newest ones.
        m_logs.flushAndWait();
        // QFile::copy refuses to overwrite, so an existing target is removed first. The source was
        // checked earlier, so a missing log leaves the target untouched.
        if (QFileInfo::exists(event.path) && !QFile::remove(event.path))
            throw std::runtime_error("cannot replace " + event.path.toStdString());
        if (!QFile::copy(source, event.path))
            throw std::runtime_error("cannot copy the log file to " + event.path.toStdString());
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_exportFileLogDebugEvent"), error);
    }
}

QCoro::Task<> DebugBloc::_eraseFileLogDebugEvent(EraseFileLogDebugEvent, Emitter)
{
    log.d(this, QStringLiteral("_eraseFileLogDebugEvent"));
    try {
        co_await m_logs.deleteLogs();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_eraseFileLogDebugEvent"), error);
    }
}

QCoro::Task<> DebugBloc::_reloadStateDebugEvent(ReloadStateDebugEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_reloadStateDebugEvent"));
    // The fresh state has no push token or devices. It must go out before the loads are queued,
    // because they fill their results into the current state.
    emitter(storedState());
    addLoads();
    co_return;
}

} // namespace telvana
