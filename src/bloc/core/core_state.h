#pragma once

#include "models/app_status.h"
#include "models/audio_device.h"
#include "models/custom_status.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <optional>

namespace telvana
{

// How urgently the service asks for a newer build.
enum class NewVersionSeverity { none, minor, major, critical, block };

// "NewVersionSeverity.minor" and so on.
QString newVersionSeverityText(NewVersionSeverity severity);
// The value with exactly this name ("minor"), or nothing.
std::optional<NewVersionSeverity> newVersionSeverityFromName(const QString &name);

// The signed-in application as the main page shows it.
struct CoreState {
    QString pageTitle;
    int navigationIndex = 2;
    QMap<int, int> navigationMenuNotifyValues; // tab index -> badge count; only 0 (messengers) is used
    bool isInternetAvailable = true;
    AppStatus appStatus = OnlineStatus();
    QString username;
    NewVersionSeverity newVersionSeverity = NewVersionSeverity::none;
    bool closeWindows = false;
    bool confirmedCloseWindows = false;
    QString lang;
    QDateTime lastCheckVersionTime;
    std::optional<QString> currentPageName;
    bool mediaDeviceAccessError = false;
    std::optional<QList<AudioDevice>> listAudioOutputDevices;
    std::optional<QList<AudioDevice>> listAudioInputDevices;
    std::optional<AudioDevice> selectedAudioInput;
    std::optional<AudioDevice> selectedAudioOutput;
    bool isAudioDevicesListChanged = false;
    bool isSpeakerTurnedOn = false;
    QSize screenSize { 0, 0 };
    bool isAllPermissionsAllowed = true;
    bool isNotificationsAllowed = true;
    std::optional<QString> callViewRoute; // the name under which the call screen's route was pushed
    std::optional<QList<CustomStatus>> customStatuses;
    std::optional<QList<CustomStatus>> filteredCustomStatuses;

    bool operator==(const CoreState &) const = default;

    // A copy without the messenger tab's badge.
    CoreState removeNavigationMenuNotifyIndex() const
    {
        CoreState next = *this;
        next.navigationMenuNotifyValues.remove(0);
        return next;
    }
    // A copy whose messenger tab shows count.
    CoreState addNavigationMenuNotifyIndex(int count) const
    {
        CoreState next = *this;
        next.navigationMenuNotifyValues.insert(0, count);
        return next;
    }
};

} // namespace telvana
