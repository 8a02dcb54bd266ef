#pragma once

#include "models/accounts_settings.h"
#include "models/application_settings.h"
#include "models/call_history_settings.h"
#include "models/debug_settings.h"
#include "models/hotkeys_settings.h"
#include "models/media_settings.h"
#include "models/notifications_and_sounds_settings.h"
#include "models/power_dialer_settings.h"
#include "models/vistrel_settings.h"
#include "models/voip_settings.h"

#include <QString>
#include <memory>
#include <optional>

namespace telvana
{

// Every user choice of the application, stored locally as the JSON text of
// toJson() and in the cloud as its Base64 form.
//
// Copies of a tree share one PowerDialerSettings object (the branch that is
// changed in place); every other branch is a value. Equality compares the
// power-dialer branch by value.
struct Settings {
    AccountsSettings accountsSettings;
    ApplicationSettings applicationSettings;
    NotificationsAndSoundsSettings notificationsAndSoundsSettings;
    VistrelSettings vistrelSettings;
    CallHistorySettings callHistorySettings;
    VoIPSettings voIPSettings;
    std::shared_ptr<PowerDialerSettings> powerDialerSettings = PowerDialerSettings::defaultState();
    DebugSettings debugSettings;
    MediaSettings mediaSettings;
    HotkeysSettings hotkeysSettings;

    bool operator==(const Settings &other) const;

    static Settings defaultState() { return {}; }

    // What a copy changes; a branch left empty is kept. There is no
    // power-dialer branch: every copy shares the power-dialer object, which is
    // changed in place and never replaced.
    struct Changes {
        std::optional<AccountsSettings> accountsSettings;
        std::optional<ApplicationSettings> applicationSettings;
        std::optional<CallHistorySettings> callHistorySettings;
        std::optional<DebugSettings> debugSettings;
        std::optional<HotkeysSettings> hotkeysSettings;
        std::optional<VistrelSettings> vistrelSettings;
        std::optional<MediaSettings> mediaSettings;
        std::optional<NotificationsAndSoundsSettings> notificationsAndSoundsSettings;
        std::optional<VoIPSettings> voIPSettings;
    };
    Settings copyWith(const Changes &changes) const;

    // Fails as a whole on any missing required key or wrong type: no partial tree.
    static Settings fromJson(const Json &j);
    Json toJson() const;

    // The cloud form: Base64 (standard alphabet, padded) of the UTF-8 JSON text.
    QString toBase64() const;
    // Nothing gives the defaults; any failure on the way is logged (tag
    // "Settings", message "fromBase64") and gives the defaults. Never throws.
    static Settings fromBase64(const std::optional<QString> &text);
};

} // namespace telvana
