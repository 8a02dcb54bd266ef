/*
 * Creates, reads and writes the power-dialer settings, handing them out by shared pointer. Reading
 * starts from a fresh default object, so trees read separately do not share one.
 */
#include "models/power_dialer_settings.h"

namespace telvana
{

std::shared_ptr<PowerDialerSettings> PowerDialerSettings::defaultState()
{
    return std::make_shared<PowerDialerSettings>();
}

std::shared_ptr<PowerDialerSettings> PowerDialerSettings::fromJson(const Json *j)
{
    auto s = defaultState();
    if (!j || j->is_null())
        return s;
    // These fallbacks repeat the field defaults in the struct; keep them equal, or a missing key
    // and a missing branch would read differently.
    s->timeoutBetweenCalls = json::optString(*j, "timeoutBetweenCalls", QStringLiteral("60"));
    s->dialingDuration = json::optString(*j, "dialingDuration", QStringLiteral("30"));
    s->isPriority = json::optBool(*j, "isPriority", false);
    return s;
}

Json PowerDialerSettings::toJson() const
{
    Json j = Json::object();
    j["timeoutBetweenCalls"] = json::str(timeoutBetweenCalls);
    j["dialingDuration"] = json::str(dialingDuration);
    j["isPriority"] = isPriority;
    return j;
}

} // namespace telvana
