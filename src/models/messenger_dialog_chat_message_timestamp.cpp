/*
 * Keeps a message's time in the three-part form used in the JSON, stamps local messages in that
 * same form, and turns a stamp's date text into a QDateTime when an actual instant is needed.
 */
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
    MessengerDialogChatMessageTimestamp stamp;
    // Millisecond clock: the sub-millisecond part is always zero, so three fraction digits.
    stamp.date = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    stamp.timezoneType = 3; // a zone named by its identifier
    stamp.timezone = QStringLiteral("UTC");
    return stamp;
}

QDateTime MessengerDialogChatMessageTimestamp::instant(const QString &date)
{
    QDateTime parsed = QDateTime::fromString(date, Qt::ISODateWithMs);
    // Second attempt for text the ISO reader rejects: the first 19 characters cover exactly
    // "yyyy-MM-dd HH:mm:ss", so a fraction or other tail is cut off.
    if (!parsed.isValid())
        parsed = QDateTime::fromString(date.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!parsed.isValid())
        return parsed;
    // Text without a zone parses as local time. The same date and clock reading are relabelled as
    // UTC, not converted: 10:00 stays 10:00, whereas toUTC() would shift it by the device's
    // offset.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed = QDateTime(parsed.date(), parsed.time(), QTimeZone::utc());
    return parsed;
}

} // namespace telvana
