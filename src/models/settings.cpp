/*
 * Gathers the settings branches into one tree that can be compared, copied with changes, and
 * turned into JSON or Base64 text. The cloud path runs toJson(), dump and Base64, and fromBase64()
 * walks it backwards, falling back to the defaults on failure. The power-dialer branch sits behind
 * a shared pointer, so copying, comparing and writing treat it differently from the value
 * branches.
 */
#include "models/settings.h"

#include "app/app_logs.h"

#include <QByteArray>

namespace telvana
{

bool Settings::operator==(const Settings &o) const
{
    // The same object, or two null pointers, is equal at once; otherwise both must exist and match
    // by value. Comparing the pointers alone would make two trees read from the same text unequal.
    const bool samePowerDialer = powerDialerSettings == o.powerDialerSettings
        || (powerDialerSettings && o.powerDialerSettings && *powerDialerSettings == *o.powerDialerSettings);
    return accountsSettings == o.accountsSettings && applicationSettings == o.applicationSettings
        && notificationsAndSoundsSettings == o.notificationsAndSoundsSettings && vistrelSettings == o.vistrelSettings
        && callHistorySettings == o.callHistorySettings && voIPSettings == o.voIPSettings && samePowerDialer
        && debugSettings == o.debugSettings && mediaSettings == o.mediaSettings && hotkeysSettings == o.hotkeysSettings;
}

Settings Settings::fromJson(const Json &j)
{
    json::requireObject(j, "settings");
    Settings s;
    s.accountsSettings = json::reqNested(j, "accountsSettings", AccountsSettings::fromJson);
    s.applicationSettings = json::reqNested(j, "applicationSettings", ApplicationSettings::fromJson);
    s.notificationsAndSoundsSettings
        = json::reqNested(j, "notificationsAndSoundsSettings", NotificationsAndSoundsSettings::fromJson);
    s.vistrelSettings = json::reqNested(j, "vistrelSettings", VistrelSettings::fromJson);
    s.callHistorySettings = json::reqNested(j, "callHistorySettings", CallHistorySettings::fromJson);
    s.voIPSettings = json::reqNested(j, "voIPSettings", VoIPSettings::fromJson);
    // The lambda selects one overload, since the bare name PowerDialerSettings::fromJson is
    // ambiguous as an argument.
    s.powerDialerSettings = json::optNested(j, "powerDialerSettings", [](const Json &branch) {
        return PowerDialerSettings::fromJson(branch);
    }).value_or(PowerDialerSettings::defaultState());
    // The power-dialer, debug and media branches may be absent and then take their defaults. A
    // missing required branch fails the whole read.
    s.debugSettings = json::optNested(j, "debugSettings", DebugSettings::fromJson).value_or(DebugSettings {});
    s.mediaSettings = json::optNested(j, "mediaSettings", MediaSettings::fromJson).value_or(MediaSettings {});
    s.hotkeysSettings = json::reqNested(j, "hotkeysSettings", HotkeysSettings::fromJson);
    return s;
}

Json Settings::toJson() const
{
    Json j = Json::object();
    j["accountsSettings"] = accountsSettings.toJson();
    j["applicationSettings"] = applicationSettings.toJson();
    j["notificationsAndSoundsSettings"] = notificationsAndSoundsSettings.toJson();
    j["vistrelSettings"] = vistrelSettings.toJson();
    j["callHistorySettings"] = callHistorySettings.toJson();
    j["voIPSettings"] = voIPSettings.toJson();
    // A null pointer is written as the default values, so the key always holds an object.
    j["powerDialerSettings"] = powerDialerSettings ? powerDialerSettings->toJson() : PowerDialerSettings {}.toJson();
    j["debugSettings"] = debugSettings.toJson();
    j["mediaSettings"] = mediaSettings.toJson();
    j["hotkeysSettings"] = hotkeysSettings.toJson();
    return j;
}

QString Settings::toBase64() const
{
    const std::string text = toJson().dump();
    // Base64 text is plain ASCII, so Latin-1 conversion loses nothing; the JSON text {} would
    // become "e30=".
    return QString::fromLatin1(QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64());
}

Settings Settings::fromBase64(const std::optional<QString> &text)
{
    // Having no stored text is a normal case, so it is not logged.
    if (!text)
        return defaultState();
    try {
        // A character outside Latin-1 becomes "?", which no Base64 text holds.
        const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // With the abort option a bad character makes the result false instead of being skipped.
        // Throwing here sends it to the same handler as parse and tree errors.
        if (!decoded)
            throw json::FormatError("", "not Base64");
        // The JSON parser rejects text that is not UTF-8.
        return fromJson(json::parse(*decoded));
    } catch (const std::exception &error) {
        log.e("Settings", "fromBase64", error);
        // Returns a fresh default tree, so no branch read before the failure is kept.
        return defaultState();
    }
}

// A given branch replaces the old one whole, without merging. To change one field, copy the
// current branch, edit the copy and pass that.
Settings Settings::copyWith(const Changes &changes) const
{
    // A later edit of the dialing duration through next therefore shows in this tree too.
    Settings next = *this; // shares powerDialerSettings
    if (changes.accountsSettings)
        next.accountsSettings = *changes.accountsSettings;
    if (changes.applicationSettings)
        next.applicationSettings = *changes.applicationSettings;
    if (changes.callHistorySettings)
        next.callHistorySettings = *changes.callHistorySettings;
    if (changes.debugSettings)
        next.debugSettings = *changes.debugSettings;
    if (changes.hotkeysSettings)
        next.hotkeysSettings = *changes.hotkeysSettings;
    if (changes.vistrelSettings)
        next.vistrelSettings = *changes.vistrelSettings;
    if (changes.mediaSettings)
        next.mediaSettings = *changes.mediaSettings;
    if (changes.notificationsAndSoundsSettings)
        next.notificationsAndSoundsSettings = *changes.notificationsAndSoundsSettings;
    if (changes.voIPSettings)
        next.voIPSettings = *changes.voIPSettings;
    return next;
}

} // namespace telvana
