/*
 * Builds attachment values for chat messages, and compares and serialises them. The JSON form
 * carries only part of the state: progress, mime type, labels and error stay out of it, so a media
 * cannot be rebuilt from it.
 */
#include "models/chat_media.h"

namespace telvana
{

ChatMedia ChatMedia::gif(const QString &url)
{
    ChatMedia media;
    media.url = url;
    media.fileName = QStringLiteral("GIF");
    media.type = MediaType::image;
    return media;
}

bool ChatMedia::isRenderImage() const
{
    const QString name = fileName.toLower();
    // The endings are matched without a dot, after lower-casing: "Logo.SVG" gives false, and so
    // does a bare name such as "mysvg".
    for (const char *ending : { "svg", "ico", "psd", "tiff" }) {
        if (name.endsWith(QLatin1String(ending)))
            return false;
    }
    return true;
}

bool ChatMedia::operator==(const ChatMedia &other) const
{
    return url == other.url && fileName == other.fileName && type == other.type && isUploading == other.isUploading
        && uploadedDate == other.uploadedDate && needsDownload == other.needsDownload && sizeLabel == other.sizeLabel
        && statusText == other.statusText && progress == other.progress && mimeType == other.mimeType
        && error == other.error && isProcessing == other.isProcessing && isLottie == other.isLottie;
}

Json ChatMedia::toJson() const
{
    Json json = Json::object();
    // An absent url becomes null, which stays distinct from an empty address.
    json["url"] = url ? Json(url->toStdString()) : Json(nullptr);
    json["type"] = (QStringLiteral("MediaType.") + mediaTypeName(type)).toStdString();
    json["fileName"] = fileName.toStdString();
    json["isUploading"] = isUploading;
    json["uploadedDate"] = nullptr;
    // Unset properties go out as an empty object, so a reader finds an object here and not null.
    json["customProperties"] = customProperties.is_null() ? Json::object() : customProperties;
    return json;
}

} // namespace telvana
