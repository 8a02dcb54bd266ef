#pragma once

#include "models/audio_device.h"
#include "models/json_read.h"

#include <QString>
#include <optional>

namespace telvana
{

// Ringtone, notification switches and the chosen audio devices.
struct NotificationsAndSoundsSettings {
    double ringtoneVolumeLevel = 100.0; // per cent
    QString ringtoneFileName = QStringLiteral("ringtone.mp3");
    bool isMessengerPushNotificationEnabled = true;
    bool isMessengerSoundNotificationOnDialogueEnabled = true;
    bool isMessengerSoundNotificationOnMessageEnabled = true;
    bool isCallSoundNotificationEnabled = true;
    std::optional<AudioDevice> audioInput;
    std::optional<AudioDevice> audioOutput;

    bool operator==(const NotificationsAndSoundsSettings &) const = default;

    static NotificationsAndSoundsSettings defaultState() { return {}; }
    static NotificationsAndSoundsSettings fromJson(const Json &j);
    Json toJson() const; // an absent device is written as null
};

} // namespace telvana
