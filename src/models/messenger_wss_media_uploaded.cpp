/*
 * Turns the JSON of a finished media upload into a flat struct and back, moving the fields under
 * "meta" up on reading and down again on writing. All keys except "file_name" are required.
 */
#include "models/messenger_wss_media_uploaded.h"

#include "models/uri_component.h"

namespace telvana
{

using namespace json;

MessengerWSSMediaUploaded MessengerWSSMediaUploaded::fromJson(const Json &j)
{
    requireObject(j, "media-uploaded payload");
    MessengerWSSMediaUploaded p;
    p.id = reqString(j, "id");
    p.dialogId = reqString(j, "dialog_id");
    p.eventid = reqString(j, "eventid");
    p.type = reqString(j, "type");
    reqNested(j, "meta", [&p](const Json &meta) {
        requireObject(meta, "meta");
        // The name is held URI-decoded, and toJson() writes it in that decoded form.
        p.fileName = safeDecodeUriComponent(optString(meta, "file_name"));
        p.size = reqInt(meta, "size");
        p.mimeType = reqString(meta, "mime_type");
        p.thumbnail = reqBool(meta, "thumbnail");
        // The callback fills p by reference, so its result is a dummy that reqNested() passes back
        // and this call drops.
        return 0;
    });
    return p;
}

Json MessengerWSSMediaUploaded::toJson() const
{
    Json j = Json::object();
    j["id"] = str(id);
    j["dialog_id"] = str(dialogId);
    j["eventid"] = str(eventid);
    j["type"] = str(type);
    Json meta = Json::object();
    meta["file_name"] = str(fileName);
    meta["size"] = size;
    meta["mime_type"] = str(mimeType);
    meta["thumbnail"] = thumbnail;
    j["meta"] = std::move(meta);
    return j;
}

} // namespace telvana
