#pragma once

#include "models/audio_device.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace telvana
{

class AppWindowManager;
class SettingsRepository;

// The device data of the core state: the lists (absent until the core state
// object has read them) and the selected devices.
struct SettingsAudioDevices {
    std::optional<QList<AudioDevice>> inputs;
    std::optional<QList<AudioDevice>> outputs;
    std::optional<AudioDevice> selectedInput;
    std::optional<AudioDevice> selectedOutput;

    bool operator==(const SettingsAudioDevices &) const = default;
};

// What the settings screens ask of the running signed-in application: the
// core state object's cloud upload, settings apply and version check, and the
// VoIP state object's reconnect. The "/core" route fills it with events to
// those state objects; screens shown on their own (tests, the gallery) get
// whatever stands in for them. An empty member does nothing.
struct SettingsCoreLink {
    // Uploads the whole settings tree to the cloud and shows the outcome.
    std::function<void(bool showSuccessMessage)> saveSettingsToCloud;
    // Sets the window and the interface language up from the stored application settings.
    std::function<void()> applyAppSettings;
    // Checks for a newer application version.
    std::function<void()> checkVersion;
    // Stops the SIP user agent and connects it again with the stored settings.
    std::function<void()> reconnectVoIP;
    // The core state's device data now.
    std::function<SettingsAudioDevices()> audioDevices;
    // Calls `onDevices` with the device data of every core state emitted from
    // now on, while `context` lives.
    std::function<void(QObject *context, std::function<void(const SettingsAudioDevices &)> onDevices)>
        watchAudioDevices;
    // Asks the core state object to select and store a device.
    std::function<void(const AudioDevice &)> selectAudioInput;
    std::function<void(const AudioDevice &)> selectAudioOutput;

    void requestSaveSettingsToCloud(bool showSuccessMessage) const
    {
        if (saveSettingsToCloud)
            saveSettingsToCloud(showSuccessMessage);
    }
    void requestApplyAppSettings() const
    {
        if (applyAppSettings)
            applyAppSettings();
    }
    void requestCheckVersion() const
    {
        if (checkVersion)
            checkVersion();
    }
    SettingsAudioDevices currentAudioDevices() const { return audioDevices ? audioDevices() : SettingsAudioDevices {}; }
    void requestReconnectVoIP() const
    {
        if (reconnectVoIP)
            reconnectVoIP();
    }
};

// A link that does the work itself, for screens shown without the signed-in
// application around them: uploads through the repository (not awaited; the
// outcome is logged), applies the stored window settings through the window
// manager and the stored language to the whole interface. Version check and
// reconnect stay empty. Both references must outlive the link's use.
SettingsCoreLink standaloneSettingsCoreLink(SettingsRepository &repository, AppWindowManager &windowManager);

} // namespace telvana
