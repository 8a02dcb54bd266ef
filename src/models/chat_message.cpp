/*
 * Compares chat messages and turns them, with their author and attachments, into JSON.
 * ChatMessage::toJson drives the nested toJson calls of its user and medias.
 */
#include "models/chat_message.h"

namespace telvana
{

Json ChatUser::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["profileImage"] = profileImage ? Json(profileImage->toStdString()) : Json(nullptr);
    json["firstName"] = firstName ? Json(firstName->toStdString()) : Json(nullptr);
    json["lastName"] = lastName ? Json(lastName->toStdString()) : Json(nullptr);
    json["customProperties"] = customProperties ? *customProperties : Json(nullptr);
    return json;
}

bool ChatMessage::isAutoclosed() const
{
    // The order of checks matters: the value is read as a bool only once it is known to be one. A
    // text "true" therefore counts as false.
    if (!customProperties.is_object())
        return false;
    const auto found = customProperties.find("isAutoclosed");
    return found != customProperties.end() && found->is_boolean() && found->get<bool>();
}

bool ChatMessage::operator==(const ChatMessage &other) const
{
    // Two separate user objects with the same id make the messages unequal. The dates compare as
    // instants, so 15:00 at +03:00 equals 12:00 UTC.
    return user == other.user && createdAt == other.createdAt && text == other.text && medias == other.medias
        && customProperties == other.customProperties;
}

Json ChatMessage::toJson() const
{
    Json json = Json::object();
    json["user"] = user ? user->toJson() : Json(nullptr);
    // Converted to UTC first, so the zone of the message is not kept: 15:00 at +03:00 is written
    // as 12:00 with a "Z".
    json["createdAt"] = createdAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
    json["text"] = text.toStdString();
    // Here an absent list (null) and an empty one (an empty array) stay distinct, though
    // hasMedia() treats them alike.
    if (medias) {
        Json list = Json::array();
        for (const ChatMedia &media : *medias)
            list.push_back(media.toJson());
        json["medias"] = list;
    } else {
        json["medias"] = nullptr;
    }
    json["quickReplies"] = nullptr;
    json["customProperties"] = customProperties;
    json["mentions"] = nullptr;
    json["replyTo"] = nullptr;
    return json;
}

} // namespace telvana
