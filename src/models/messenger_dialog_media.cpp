/*
 * Builds media items from two sources, message JSON and the media-uploaded event, and writes them
 * back to JSON or to log text. Both sources pass the MIME text through MessengerMimeType::parse,
 * which splits it for use in code but keeps the original, so the JSON output repeats what was
 * received.
 */
#include "models/messenger_dialog_media.h"

#include "app/app_logs.h"
#include "models/json_read_text.h"
#include "models/messenger_wss_media_uploaded.h"
#include "models/uri_component.h"

namespace telvana
{

using namespace json;

MessengerMimeType MessengerMimeType::parse(const QString &text)
{
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0) {
        log.e("MessengerDialogChatMedia", "_parseMimeType",
            LogError(QStringLiteral("no subtype in mime type \"%1\"").arg(text.left(80))));
        // The defaults already mean kind file with subtype "null"; the source keeps the full text,
        // while the log entry is cut to 80 characters.
        MessengerMimeType fallback;
        fallback.source = text;
        return fallback;
    }
    MessengerMimeType mime;
    mime.source = text;
    mime.type = mediaTypeFromName(text.left(slash));
    const QString rest = text.mid(slash + 1);
    // The subtype ends at a second slash, if there is one: "image/png/x" gives "png", while source
    // still holds the whole text.
    mime.subtype = rest.left(rest.indexOf(u'/') < 0 ? rest.size() : rest.indexOf(u'/'));
    return mime;
}

QString MessengerMimeType::text() const
{
    return source.isEmpty() ? mediaTypeName(type) + u'/' + subtype : source;
}

QString messengerMediaFileType(const std::optional<QString> &fileType, const QString &fileName)
{
    const QString type = fileType.value_or(QStringLiteral("file"));
    // Only the type "file" is overridden: "A.GIF" with no type becomes "image", but with type
    // "video" it stays "video".
    if (type == u"file" && fileName.toLower().endsWith(u".gif"))
        return QStringLiteral("image");
    return type;
}

MessengerDialogMedia MessengerDialogMedia::fromMap(const Json &j)
{
    requireObject(j, "media");
    MessengerDialogMedia media;
    media.id = optString(j, "id");
    media.fileName = safeDecodeUriComponent(optString(j, "file_name"));
    // Needs the decoded name from the line above: "a%2Egif" ends in ".gif" only after decoding.
    media.fileType = messengerMediaFileType(optStringOrNone(j, "file_type"), media.fileName);
    // The default contains a slash, so a missing MIME type parses normally and is not logged as an
    // error.
    media.mimeType = MessengerMimeType::parse(optString(j, "mime_type", QStringLiteral("file/null")));
    media.size = optTruncatedInt(j, "size");
    media.status = optTruncatedInt(j, "status");
    media.thumbnail = optBool(j, "thumbnail");
    return media;
}

MessengerDialogMedia MessengerDialogMedia::fromMediaEvent(const MessengerWSSMediaUploaded &event)
{
    MessengerDialogMedia media;
    media.id = event.id;
    media.fileName = event.fileName;
    media.fileType = event.type;
    media.mimeType = MessengerMimeType::parse(event.mimeType);
    media.size = event.size;
    // The event carries no status into the item; success is set here, which makes
    // MessengerDialogChat::updateMessageMediaIfNeeded leave the item alone once it is in a
    // message.
    media.status = mediaStatusNumber(MediaStatus::success);
    media.thumbnail = event.thumbnail;
    return media;
}

Json MessengerDialogMedia::toJson() const
{
    Json j = Json::object();
    j["id"] = str(id);
    j["file_name"] = str(fileName);
    j["file_type"] = str(fileType);
    j["mime_type"] = str(mimeType.text());
    j["size"] = size;
    j["status"] = status;
    j["thumbnail"] = thumbnail;
    return j;
}

QString MessengerDialogMedia::toString() const
{
    // One arg() call with all the strings substitutes in a single pass, so a file name that itself
    // contains "%3" is not expanded.
    return QStringLiteral("MessengerDialogChatMedia(id: %1, fileName: %2, fileType: %3, mimeType: %4, size: %5, "
                          "status: %6, thumbnail: %7)")
        .arg(id, fileName, fileType, mimeType.text(), QString::number(size), QString::number(status),
            thumbnail ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace telvana
