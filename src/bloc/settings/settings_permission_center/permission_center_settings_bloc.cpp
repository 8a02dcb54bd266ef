/*
 * Loads and requests the platform's permissions and publishes the outcome as a loading, loaded or
 * error state. A load always passes through the loading state, whereas a request works only on an
 * already loaded state and updates it in place. Returning to the foreground queues another load,
 * which picks up changes made outside the application.
 */
#include "bloc/settings/settings_permission_center/permission_center_settings_bloc.h"

#include "app/permissions_manager.h"

namespace telvana
{

// The rows come in a fixed order, each with a title, a description and its value; the contacts row
// is fed by the phone field.
QList<PermissionCenterRow> permissionCenterRows(const AppPermissions &permissions)
{
    return {
        { "Allow recording audio", "Access to the microphone during calls", permissions.microphone },
        { "Notification sending", "Receive notifications in the app", permissions.notification },
        { "Access to contacts", "Access to phone contacts book", permissions.phone },
    };
}

// Starts in the loading state but adds no load event itself, so the first reading waits for an
// event from outside or for a resume.
PermissionCenterSettingsBloc::PermissionCenterSettingsBloc(
    PermissionsManager &manager, LifecycleListenerRegistry &lifecycle)
    : AbstractLifecycleBloc(PermissionCenterSettingsLoadingState {}, lifecycle)
    , m_manager(manager)
{
    on<PermissionCenterSettingsLoadEvent>(&PermissionCenterSettingsBloc::_permissionCenterSettingsLoadEvent);
    on<PermissionCenterSettingsRequestPermissionsEvent>(
        &PermissionCenterSettingsBloc::_permissionCenterSettingsRequestPermissionsEvent);
}

void PermissionCenterSettingsBloc::onResumedLifecycle()
{
    AbstractLifecycleBloc::onResumedLifecycle();
    add(PermissionCenterSettingsLoadEvent {});
}

QCoro::Task<> PermissionCenterSettingsBloc::_permissionCenterSettingsLoadEvent(
    PermissionCenterSettingsLoadEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_permissionCenterSettingsLoadEvent"));
    emitter(PermissionCenterSettingsLoadingState {});
    try {
        const AppPermissions permissions = co_await m_manager.check();
        emitter(PermissionCenterSettingsLoadedState { permissions });
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_permissionCenterSettingsLoadEvent"), error);
        emitter(PermissionCenterSettingsErrorState { QString::fromUtf8(error.what()) });
    }
}

QCoro::Task<> PermissionCenterSettingsBloc::_permissionCenterSettingsRequestPermissionsEvent(
    PermissionCenterSettingsRequestPermissionsEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_permissionCenterSettingsRequestPermissionsEvent"));
    // Without a loaded state there is nothing to merge the answer into, so the platform is not
    // asked.
    if (!std::holds_alternative<PermissionCenterSettingsLoadedState>(state()))
        co_return;
    try {
        const std::optional<AppPermissions> result = co_await m_manager.request();
        // The state is read again because it may have changed during the wait. If it is no longer
        // a loaded one, the answer is dropped instead of overwriting the newer state.
        const auto *loaded = std::get_if<PermissionCenterSettingsLoadedState>(&state());
        if (loaded)
            emitter(loaded->copyWith(result));
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_permissionCenterSettingsRequestPermissionsEvent"), error);
        emitter(PermissionCenterSettingsErrorState { QString::fromUtf8(error.what()) });
    }
}

} // namespace telvana
