/*
 * Converts the cellular download setting to and from JSON; an empty object reads as allowed, a
 * non-object throws.
 */
#include "models/media_settings.h"

namespace telvana
{

MediaSettings MediaSettings::fromJson(const Json &j)
{
    json::requireObject(j, "mediaSettings");
    return MediaSettings { json::optBool(j, "allowCellular", true) };
}

Json MediaSettings::toJson() const
{
    Json j = Json::object();
    j["allowCellular"] = allowCellular;
    return j;
}

} // namespace telvana
