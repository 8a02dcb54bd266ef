/*
 * Renders media database rows as one-line text and as JSON objects. Both forms walk a row field by
 * field and send its optional fields through small helpers, shown for text and jsonOf for JSON, so
 * absent values come out alike for both row types. Nothing here keeps state or changes a row.
 */
#include "databases/media_database_rows.h"

namespace telvana
{

namespace
{

QString shown(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}
QString shown(const std::optional<QDateTime> &value)
{
    // ISODate carries whole seconds, so milliseconds are lost; a date-time that is set but invalid
    // prints as empty text, not as null.
    return value ? value->toString(Qt::ISODate) : QStringLiteral("null");
}
Json jsonOf(const std::optional<QString> &value)
{
    // A default-constructed Json is null, so an absent field keeps its key in the object.
    return value ? Json(value->toStdString()) : Json();
}
Json jsonOf(const std::optional<QDateTime> &value)
{
    return value ? Json(value->toString(Qt::ISODate).toStdString()) : Json();
}

} // namespace

QString toString(const MessengerMediaData &row)
{
    // One arg() call fills all places in a single pass; with chained calls, a value containing
    // "%2" would itself be filled in.
    return QStringLiteral("MessengerMediaData(id: %1, mediaId: %2, userId: %3, dialogId: %4, messageId: %5, type: %6, "
                          "downloadStatus: %7, createdAt: %8, updatedAt: %9)")
        .arg(QString::number(row.id), row.mediaId, row.userId, row.dialogId, shown(row.messageId), row.type,
            shown(row.downloadStatus), shown(row.createdAt), shown(row.updatedAt));
}

QString toString(const MediaFileData &row, const char *className)
{
    // MediaThumbnailData is an alias of MediaFileData, so the type cannot select the printed name
    // and the caller passes it.
    return QStringLiteral("%1(id: %2, messengerMediaId: %3, name: %4, filePath: %5, taskId: %6, createdAt: %7, "
                          "updatedAt: %8)")
        .arg(QString::fromLatin1(className), QString::number(row.id), QString::number(row.messengerMediaId), row.name,
            shown(row.filePath), row.taskId, shown(row.createdAt), shown(row.updatedAt));
}

Json toJson(const MessengerMediaData &row)
{
    Json out = Json::object();
    out["id"] = row.id;
    out["mediaId"] = row.mediaId.toStdString();
    out["userId"] = row.userId.toStdString();
    out["dialogId"] = row.dialogId.toStdString();
    out["messageId"] = jsonOf(row.messageId);
    out["type"] = row.type.toStdString();
    out["downloadStatus"] = jsonOf(row.downloadStatus);
    out["createdAt"] = jsonOf(row.createdAt);
    out["updatedAt"] = jsonOf(row.updatedAt);
    return out;
}

Json toJson(const MediaFileData &row)
{
    Json out = Json::object();
    out["id"] = row.id;
    out["messengerMediaId"] = row.messengerMediaId;
    out["name"] = row.name.toStdString();
    out["filePath"] = jsonOf(row.filePath);
    out["taskId"] = row.taskId.toStdString();
    out["createdAt"] = jsonOf(row.createdAt);
    out["updatedAt"] = jsonOf(row.updatedAt);
    return out;
}

} // namespace telvana
