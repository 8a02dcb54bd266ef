#pragma once

#include "bloc/login/login_state.h"
#include "models/app_info.h"
#include "models/audio_device.h"
#include "models/registration_server.h"
#include "models/settings.h"
#include "models/user.h"

#include <QList>
#include <QString>
#include <optional>

namespace telvana
{

// What the debug screen dumps, and the registration-server override being edited.
struct DebugState {
    std::optional<AppInfo> appInfo;
    Settings settings;
    std::optional<User> user;
    std::optional<QString> pushToken; // this platform has none
    RegistrationServer registrationServer;
    FormzSubmissionStatus formStatus
        = FormzSubmissionStatus::initial; // success / canceled after a valid / invalid edit
    std::optional<AudioDevice> defaultInputDevice;
    std::optional<AudioDevice> defaultOutputDevice;
    std::optional<QList<AudioDevice>> inputDevices;
    std::optional<QList<AudioDevice>> outputDevices;
    // Never filled on this platform: the permission flags and the three
    // notification-visibility values of the permissions tab.
    std::optional<Json> permissions;
    std::optional<int> soundEventsVisibility;
    std::optional<int> mutedEventsVisibility;
    std::optional<int> callsEventsVisibility;

    bool operator==(const DebugState &) const = default;

    // The stored data, the field holding the stored override as an edited
    // input (a stored value that breaks the rule shows its error at once).
    static DebugState init(std::optional<AppInfo> appInfo, Settings settings, std::optional<User> user)
    {
        DebugState state;
        state.appInfo = std::move(appInfo);
        state.registrationServer = RegistrationServer::dirty(settings.debugSettings.registrationServer);
        state.settings = std::move(settings);
        state.user = std::move(user);
        return state;
    }
};

} // namespace telvana
