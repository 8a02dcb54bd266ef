#pragma once

#include "app/app_lifecycle.h"
#include "bloc/abstract_lifecycle_bloc.h"
#include "bloc/settings/settings_permission_center/permission_center_settings_event.h"
#include "bloc/settings/settings_permission_center/permission_center_settings_state.h"

namespace telvana
{

class PermissionsManager;

// Reads the platform's permissions, asks for the missing ones, and reads them
// again whenever the application returns to the foreground.
class PermissionCenterSettingsBloc
    : public AbstractLifecycleBloc<PermissionCenterSettingsEvent, PermissionCenterSettingsState>
{
public:
    explicit PermissionCenterSettingsBloc(
        PermissionsManager &manager, LifecycleListenerRegistry &lifecycle = appLifecycle());

protected:
    void onResumedLifecycle() override;

private:
    QCoro::Task<> _permissionCenterSettingsLoadEvent(PermissionCenterSettingsLoadEvent event, Emitter emitter);
    QCoro::Task<> _permissionCenterSettingsRequestPermissionsEvent(
        PermissionCenterSettingsRequestPermissionsEvent event, Emitter emitter);

    PermissionsManager &m_manager;
};

} // namespace telvana
