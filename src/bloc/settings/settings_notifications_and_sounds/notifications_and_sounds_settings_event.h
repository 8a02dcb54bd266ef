#pragma once

#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

struct ChangeRingtoneVolumeLevelEvent {
    double value = 0;
};
struct ChangeMessengerSoundNotificationOnDialogueEvent {
    bool value = false;
};
struct ChangeMessengerSoundNotificationOnMessageEvent {
    bool value = false;
};
struct ChangeMessengerPushNotificationEvent {
    bool value = false;
};
// A file the employee picked; absent when the picker was cancelled.
struct PickedRingtoneFile {
    QString fileName;
    QString path;
};
struct UploadRingtoneEvent {
    std::optional<PickedRingtoneFile> file;
};
struct PlayRingtoneEvent {
};
struct UseDefaultRingtoneEvent {
};
// The device data of the core state changed: only makes the page redraw.
struct NotificationsAndSoundsSettingsCoreChangedEvent {
    qint64 hash = 0;
};
struct ChangeCallSoundNotificationEvent {
    bool value = false;
};

using NotificationsAndSoundsSettingsEvent = std::variant<ChangeRingtoneVolumeLevelEvent,
    ChangeMessengerSoundNotificationOnDialogueEvent, ChangeMessengerSoundNotificationOnMessageEvent,
    ChangeMessengerPushNotificationEvent, UploadRingtoneEvent, PlayRingtoneEvent, UseDefaultRingtoneEvent,
    NotificationsAndSoundsSettingsCoreChangedEvent, ChangeCallSoundNotificationEvent>;

} // namespace telvana
