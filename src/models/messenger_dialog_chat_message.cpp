/*
 * Turns message JSON into MessengerDialogChatMessage and back, creates the shell of an outgoing
 * message, and defines when two messages count as equal. Timestamp, direction, media and error are
 * each converted by their own type's functions. readUserMessages is the entry point for whole
 * lists and parses every element before it filters.
 */
#include "models/messenger_dialog_chat_message.h"

#include "models/json_read_text.h"
#include "services/localization.h"

#include <QUuid>

namespace telvana
{

using namespace json;

MessengerDialogChatMessage MessengerDialogChatMessage::fromJson(const Json &j)
{
    requireObject(j, "message");
    MessengerDialogChatMessage m;
    m.id = scalarTextFormOf(j, "message_id");
    m.system = reqBool(j, "system");
    m.autoClosed = optBool(j, "auto_closed");
    m.timestamp = reqNested(j, "timestamp", MessengerDialogChatMessageTimestamp::fromJson);
    m.direction = messengerDirectionFromJson(j, "direction");
    if (has(j, "media"))
        m.media = reqList<MessengerDialogMedia>(j, "media", MessengerDialogMedia::fromMap);
    // The text is reduced to an enum value, so toJson writes that value's standard wording: "Media
    // timed out" comes back out as "Media already loaded or timed out".
    if (const auto error = optStringOrNone(j, "error"))
        m.error = messengerMessageErrorFromMessage(*error);
    m.dialogSessionId = optString(j, "dialog_session_id");
    const QString text = optString(j, "text");
    // Three outcomes: real text is kept, empty text beside media stays empty, and empty text
    // without media becomes the translated placeholder.
    if (!text.isEmpty())
        m.text = text;
    else if (!has(j, "media"))
        m.text = translate("This is not text message");
    return m;
}

Json MessengerDialogChatMessage::toJson() const
{
    Json j = Json::object();
    j["message_id"] = str(id);
    j["text"] = str(text);
    j["system"] = system;
    j["auto_closed"] = autoClosed;
    j["timestamp"] = timestamp.toJson();
    j["direction"] = messengerDirectionToJson(direction);
    if (media) {
        Json list = Json::array();
        for (const auto &item : *media)
            list.push_back(item.toJson());
        j["media"] = std::move(list);
    } else {
        j["media"] = nullptr;
    }
    j["error"] = error ? Json(str(messengerMessageErrorText(*error))) : Json(nullptr);
    j["dialog_session_id"] = str(dialogSessionId);
    return j;
}

// The id is a fresh random UUID made on the device. Text, media and session id stay empty for the
// caller to fill in.
MessengerDialogChatMessage MessengerDialogChatMessage::templateMessage(const QDateTime &now)
{
    MessengerDialogChatMessage m;
    m.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.timestamp = MessengerDialogChatMessageTimestamp::local(now);
    m.direction = MessengerDialogChatMessageDirection::fromManager;
    return m;
}

bool MessengerDialogChatMessage::operator==(const MessengerDialogChatMessage &other) const
{
    static const QList<MessengerDialogMedia> none;
    // An unknown error yields "unknown" and an absent one the empty text, so those two still
    // compare as different.
    auto errorText
        = [](const std::optional<MessengerMessageError> &e) { return e ? messengerMessageErrorText(*e) : QString(); };
    return id == other.id && text == other.text && system == other.system && autoClosed == other.autoClosed
        && timestamp == other.timestamp && direction == other.direction
        && media.value_or(none) == other.media.value_or(none) && errorText(error) == errorText(other.error);
}

QList<MessengerDialogChatMessage> readUserMessages(const Json &j, const char *key)
{
    QList<MessengerDialogChatMessage> all
        = reqList<MessengerDialogChatMessage>(j, key, MessengerDialogChatMessage::fromJson);
    // Filtering follows parsing, so system messages must be readable too, and the result can be
    // shorter than the JSON list or even empty.
    all.removeIf([](const MessengerDialogChatMessage &m) { return m.system; });
    return all;
}

} // namespace telvana
