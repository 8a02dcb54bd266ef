#pragma once

#include "models/notifications_and_sounds_settings.h"

#include <QString>

namespace telvana
{

struct NotificationsAndSoundsSettingsState {
    double ringtoneVolumeLevel = 100.0;
    bool isMessengerPushNotificationEnabled = true;
    bool isMessengerSoundNotificationOnDialogueEnabled = true;
    bool isMessengerSoundNotificationOnMessageEnabled = true;
    bool isCallSoundNotificationEnabled = true;
    QString ringtoneFileName = QStringLiteral("ringtone.mp3");
    // The last ringtone-copy failure; empty: none. Carried by one state only.
    QString errorMessage;
    // Changes whenever the core state's device data changed, so the page redraws.
    qint64 coreStateHash = 0;

    bool operator==(const NotificationsAndSoundsSettingsState &) const = default;

    static NotificationsAndSoundsSettingsState fromSettings(const NotificationsAndSoundsSettings &s)
    {
        return { s.ringtoneVolumeLevel, s.isMessengerPushNotificationEnabled,
            s.isMessengerSoundNotificationOnDialogueEnabled, s.isMessengerSoundNotificationOnMessageEnabled,
            s.isCallSoundNotificationEnabled, s.ringtoneFileName, QString(), 0 };
    }

    // Every copy drops the error unless one is given.
    NotificationsAndSoundsSettingsState withoutError() const
    {
        NotificationsAndSoundsSettingsState next = *this;
        next.errorMessage.clear();
        return next;
    }
};

// The ringtone name as the page shows it: cut after width x 0.06 characters
// (x 0.03 below 550 px) and followed by "..." when longer.
QString notificationsRingtoneNameText(const QString &name, int windowWidth);

// Whether the reset icon shows: only for a ringtone other than the built-in name.
bool notificationsShowsRingtoneReset(const QString &name);

} // namespace telvana
