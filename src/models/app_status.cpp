/*
 * Stores a status as id, name and timer, without its colour. For ids 0 to 3 reading rebuilds the
 * built-in status from the id, ignoring the stored name.
 */
#include "models/app_status.h"

#include "models/custom_status.h"

namespace telvana
{

AppStatus AppStatus::fromJson(const Json &j)
{
    try {
        const qint64 id = json::reqInt(j, "id");
        const auto name = json::optStringOrNone(j, "name");
        std::optional<DndTimerValue> timer;
        if (const auto timerName = json::optStringOrNone(j, "dndTimerValue")) {
            timer = dndTimerValueFromName(*timerName);
            // Checked before the id, so even id 3 with an unknown timer name reads as online.
            if (!timer)
                return OnlineStatus();
        }
        switch (id) {
        case 0:
            return OnlineStatus();
        case 1:
            return Dnd1hStatus();
        case 2:
            return Dnd1dStatus();
        case 3:
            return DndStatus();
        default:
            break;
        }
        if (id < 0)
            return OnlineStatus();
        // Only ids from 4 up get here; the stored timer and name are used for these alone.
        return CustomStatus(timer, id, name.value_or(QStringLiteral("Custom")));
    } catch (const json::FormatError &) {
        return OnlineStatus();
    }
}

Json AppStatus::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = json::str(name);
    j["dndTimerValue"] = dndTimerValue ? Json(json::str(dndTimerValueName(*dndTimerValue))) : Json(nullptr);
    return j;
}

} // namespace telvana
