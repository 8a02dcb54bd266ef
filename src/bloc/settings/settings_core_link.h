#pragma once

#include <QString>

#include <functional>

namespace telvana {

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
    void requestReconnectVoIP() const
    {
        if (reconnectVoIP)
            reconnectVoIP();
    }
};

} // namespace telvana
