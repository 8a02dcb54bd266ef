/*
 * Converts the call hotkey settings to and from JSON, folding the separate decline and end flags
 * of older trees into one flag when the current key gives no value.
 */
#include "models/hotkeys_settings.h"

namespace telvana
{

HotkeysSettings HotkeysSettings::fromJson(const Json &j)
{
    HotkeysSettings s;
    s.isAcceptCallEnabled = json::optBool(j, "isAcceptCallEnabled", false);
    // The older keys are type-checked whenever present, even when the current key wins.
    const bool olderDecline = json::optBool(j, "isDeclineCallEnabled", false);
    const bool olderEnd = json::optBool(j, "isEndCallEnabled", false);
    // A null current key counts as absent, so the older pair decides: decline false with end true
    // gives true. A current false wins over both.
    if (const auto current = json::optBoolOrNone(j, "isDeclineEndCallEnabled"))
        s.isDeclineEndCallEnabled = *current;
    else
        s.isDeclineEndCallEnabled = olderDecline || olderEnd;
    return s;
}

Json HotkeysSettings::toJson() const
{
    Json j = Json::object();
    j["isAcceptCallEnabled"] = isAcceptCallEnabled;
    j["isDeclineEndCallEnabled"] = isDeclineEndCallEnabled;
    return j;
}

} // namespace telvana
