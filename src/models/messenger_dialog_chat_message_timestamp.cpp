#include "models/messenger_dialog_chat_message_timestamp.h"

#include <QTimeZone>

namespace telvana
{

using namespace json;

MessengerDialogChatMessageTimestamp MessengerDialogChatMessageTimestamp::fromJson(const Json &j)
{
    requireObject(j, "timestamp");
    return { reqString(j, "date"), reqInt(j, "timezone_type"), reqString(j, "timezone") };
}

Json MessengerDialogChatMessageTimestamp::toJson() const
{
    Json j = Json::object();
    j["date"] = str(date);
    j["timezone_type"] = timezoneType;
    j["timezone"] = str(timezone);
    return j;
}

MessengerDialogChatMessageTimestamp MessengerDialogChatMessageTimestamp::local(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    MessengerDialogChatMessageTimestamp stamp;
    // Millisecond clock: the sub-millisecond part is always zero, so three fraction digits.
    stamp.date = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    stamp.timezoneType = local.offsetFromUtc() / 3600; // truncated toward zero
    // The system's name of the zone ("Europe/Kyiv"), not its abbreviation.
    stamp.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return stamp;
}

} // namespace telvana
