#pragma once

#include <QString>

namespace telvana
{

// The media kind of the chat view components. Nothing depends on the order of the values.
enum class MediaType { image, video, audio, text, file };

inline QString mediaTypeName(MediaType type)
{
    switch (type) {
    case MediaType::image:
        return QStringLiteral("image");
    case MediaType::video:
        return QStringLiteral("video");
    case MediaType::audio:
        return QStringLiteral("audio");
    case MediaType::text:
        return QStringLiteral("text");
    case MediaType::file:
        break;
    }
    return QStringLiteral("file");
}

// "image", "video", "audio" and "text" name their kind; any other text is a file.
inline MediaType mediaTypeFromName(const QString &name)
{
    if (name == u"image")
        return MediaType::image;
    if (name == u"video")
        return MediaType::video;
    if (name == u"audio")
        return MediaType::audio;
    if (name == u"text")
        return MediaType::text;
    return MediaType::file;
}

} // namespace telvana
