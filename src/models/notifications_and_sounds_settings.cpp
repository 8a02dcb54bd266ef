/*
 * Converts the sound and notification choices between the struct and JSON. The volume, the
 * ringtone and the three messenger switches must be present on reading, while the call-sound
 * switch and the two devices may be missing. Writing puts out all keys.
 */
#include "models/notifications_and_sounds_settings.h"

namespace telvana
{

NotificationsAndSoundsSettings NotificationsAndSoundsSettings::fromJson(const Json &j)
{
    NotificationsAndSoundsSettings s;
    // A whole number (100) is read as well as 100.0.
    s.ringtoneVolumeLevel = json::reqDouble(j, "ringtoneVolumeLevel");
    s.ringtoneFileName = json::reqString(j, "ringtoneFileName");
    s.isMessengerPushNotificationEnabled = json::reqBool(j, "isMessengerPushNotificationEnabled");
    s.isMessengerSoundNotificationOnDialogueEnabled = json::reqBool(j, "isMessengerSoundNotificationOnDialogueEnabled");
    s.isMessengerSoundNotificationOnMessageEnabled = json::reqBool(j, "isMessengerSoundNotificationOnMessageEnabled");
    // Unlike the messenger switches above, this one may be missing: calls then sound, as in the
    // default state.
    s.isCallSoundNotificationEnabled = json::optBool(j, "isCallSoundNotificationEnabled", true);
    // A device that is not given leaves the optional empty, meaning that no device was chosen.
    s.audioInput = json::optNested(j, "audioInput", AudioDevice::fromJson);
    s.audioOutput = json::optNested(j, "audioOutput", AudioDevice::fromJson);
    return s;
}

Json NotificationsAndSoundsSettings::toJson() const
{
    Json j = Json::object();
    j["ringtoneVolumeLevel"] = ringtoneVolumeLevel;
    j["ringtoneFileName"] = json::str(ringtoneFileName);
    j["isMessengerPushNotificationEnabled"] = isMessengerPushNotificationEnabled;
    j["isMessengerSoundNotificationOnDialogueEnabled"] = isMessengerSoundNotificationOnDialogueEnabled;
    j["isMessengerSoundNotificationOnMessageEnabled"] = isMessengerSoundNotificationOnMessageEnabled;
    j["isCallSoundNotificationEnabled"] = isCallSoundNotificationEnabled;
    // Json(nullptr) gives both arms of the conditional the same type and keeps the key in the
    // output when no device is chosen.
    j["audioInput"] = audioInput ? audioInput->toJson() : Json(nullptr);
    j["audioOutput"] = audioOutput ? audioOutput->toJson() : Json(nullptr);
    return j;
}

} // namespace telvana
