/*
 * Reads and writes the payload that reports a failed media transfer, field by field.
 */
#include "models/messenger_wss_media_error.h"

namespace telvana
{

using namespace json;

MessengerWSSMediaError MessengerWSSMediaError::fromJson(const Json &j)
{
    requireObject(j, "media-error payload");
    // The values fill the struct by position. All five are QString, so a changed field order would
    // still compile but mix them up.
    return { reqString(j, "id"), reqString(j, "dialog_id"), reqString(j, "eventid"), reqString(j, "type"),
        reqString(j, "file_name") };
}

Json MessengerWSSMediaError::toJson() const
{
    Json j = Json::object();
    j["id"] = str(id);
    j["dialog_id"] = str(dialogId);
    j["eventid"] = str(eventid);
    j["type"] = str(type);
    j["file_name"] = str(fileName);
    return j;
}

} // namespace telvana
