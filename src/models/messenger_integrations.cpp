/*
 * Holds the per-channel rules for sending files: size limits, accepted extensions and the picker
 * title that states them. Limits are kept in whole MB in one table, limitsOf; byte limits and
 * display texts both derive from it through limitInMb, so they cannot drift apart. Channel names
 * from the JSON enter through messengerIntegrationFromString, and names it does not know get zero
 * limits and no extensions.
 */
#include "models/messenger_integrations.h"

#include "services/localization.h"

namespace telvana
{

namespace
{

constexpr qint64 MB = 1'048'576;

// This list and those below are built on first use and live until the program ends, so returning a
// reference is valid.
const QList<QString> &imagesAll()
{
    static const QList<QString> v { "jpg", "jpeg", "png", "gif", "ico", "svg", "psd", "tiff", "webp", "heic" };
    return v;
}
const QList<QString> &audioAll()
{
    static const QList<QString> v { "aac", "ac3", "mp3", "oga", "ogg", "wav", "flac", "wma", "m4a", "aiff" };
    return v;
}
const QList<QString> &videoAll()
{
    static const QList<QString> v { "avi", "mpg", "mpeg", "mp4", "3gp", "mov", "mkv", "m4v" };
    return v;
}
const QList<QString> &filesAll()
{
    static const QList<QString> v { "pdf", "xls", "xlsx", "doc", "docx", "dot", "dotx", "ppt", "pptx", "rtf", "txt",
        "log", "csv", "odt", "ods", "odp", "zip", "rar", "tar", "gz", "7z" };
    return v;
}
// Narrower than imagesAll: ico, svg and psd are left out.
const QList<QString> &imagesMessenger()
{
    static const QList<QString> v { "jpg", "jpeg", "png", "gif", "tiff", "webp", "heic" };
    return v;
}
// Narrower than audioAll: ac3 and wma are left out.
const QList<QString> &audioMessenger()
{
    static const QList<QString> v { "aac", "mp3", "oga", "ogg", "wav", "flac", "m4a", "aiff" };
    return v;
}
// Narrower than filesAll: the OpenDocument formats and the archives are left out.
const QList<QString> &filesMessenger()
{
    static const QList<QString> v { "pdf", "xls", "xlsx", "doc", "docx", "dot", "dotx", "ppt", "pptx", "rtf", "txt",
        "log", "csv" };
    return v;
}

// Limits in whole MB, per kind: image, video, file (audio follows file).
struct Limits {
    qint64 image, video, file;
};

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// channel; until it gets a case, it falls to the zero limits.
Limits limitsOf(MessengerIntegrations channel)
{
    switch (channel) {
    case MessengerIntegrations::telegram:
    case MessengerIntegrations::chat:
        return { 5, 20, 20 };
    case MessengerIntegrations::viber:
        return { 1, 26, 49 };
    case MessengerIntegrations::messenger:
        return { 8, 25, 25 };
    case MessengerIntegrations::sms:
    case MessengerIntegrations::unknown:
        break;
    }
    // With zero limits, every file of at least one byte is too big for these channels.
    return { 0, 0, 0 };
}

qint64 limitInMb(MessengerIntegrations channel, MediaType mediaType)
{
    const Limits l = limitsOf(channel);
    switch (mediaType) {
    case MediaType::image:
        return l.image;
    case MediaType::video:
        return l.video;
    case MediaType::audio:
    case MediaType::file:
        return l.file;
    case MediaType::text:
        break;
    }
    return 0;
}

// Replaces each "{name}" in the text with its value, pair by pair. A placeholder with no matching
// pair stays visible in the result, so the translated text and the pairs passed in must agree.
QString fill(QString text, const QList<std::pair<QString, QString>> &args)
{
    for (const auto &[name, value] : args)
        text.replace(u'{' + name + u'}', value);
    return text;
}

} // namespace

// These are the names used in the data, not the labels: "facebookMessenger" is recognised, but the
// label "Messenger" read back gives unknown.
MessengerIntegrations messengerIntegrationFromString(const QString &name)
{
    if (name == u"telegram")
        return MessengerIntegrations::telegram;
    if (name == u"viber")
        return MessengerIntegrations::viber;
    if (name == u"facebookMessenger")
        return MessengerIntegrations::messenger;
    if (name == u"chat")
        return MessengerIntegrations::chat;
    if (name == u"sms")
        return MessengerIntegrations::sms;
    return MessengerIntegrations::unknown;
}

QString messengerIntegrationLabel(MessengerIntegrations channel)
{
    switch (channel) {
    case MessengerIntegrations::telegram:
        return QStringLiteral("Telegram");
    case MessengerIntegrations::viber:
        return QStringLiteral("Viber");
    case MessengerIntegrations::messenger:
        return QStringLiteral("Messenger");
    case MessengerIntegrations::chat:
        return QStringLiteral("Chat");
    case MessengerIntegrations::sms:
        return QStringLiteral("SMS");
    case MessengerIntegrations::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// For example, a Viber video may have 26 * 1,048,576 = 27,262,976 bytes.
qint64 getSizeLimit(MessengerIntegrations channel, MediaType mediaType)
{
    return limitInMb(channel, mediaType) * MB;
}

// Computed from the table, so a changed limit is picked up without further edits. With the present
// values the Viber file limit wins: 49 MB, or 51,380,224 bytes.
qint64 largestSizeLimit()
{
    qint64 largest = 0;
    // The channels are listed by hand; a new one must be added here, or its limit is not
    // considered.
    for (const auto channel :
        { MessengerIntegrations::telegram, MessengerIntegrations::viber, MessengerIntegrations::messenger,
            MessengerIntegrations::chat, MessengerIntegrations::sms, MessengerIntegrations::unknown }) {
        for (const auto kind : { MediaType::image, MediaType::video, MediaType::audio, MediaType::file })
            largest = qMax(largest, getSizeLimit(channel, kind));
    }
    return largest;
}

QString getReadableSizeLimit(MessengerIntegrations channel, MediaType mediaType)
{
    // Text returns early with a fixed, untranslated unit. The other kinds on a channel without
    // limits show a zero with the translated "MB" instead.
    if (mediaType == MediaType::text)
        return QStringLiteral("0 B");
    return QString::number(limitInMb(channel, mediaType)) + u' ' + translate("MB");
}

// A list of pairs and not a map, because the order of the kinds is part of the result and
// allAllowedExtensions relies on it.
QList<std::pair<MediaType, QList<QString>>> allowedExtensions(MessengerIntegrations channel)
{
    switch (channel) {
    case MessengerIntegrations::telegram:
    case MessengerIntegrations::viber:
    case MessengerIntegrations::chat:
        return { { MediaType::image, imagesAll() }, { MediaType::audio, audioAll() }, { MediaType::video, videoAll() },
            { MediaType::file, filesAll() } };
    case MessengerIntegrations::messenger:
        return { { MediaType::image, imagesMessenger() }, { MediaType::audio, audioMessenger() },
            { MediaType::video, videoAll() }, { MediaType::file, filesMessenger() } };
    case MessengerIntegrations::sms:
    case MessengerIntegrations::unknown:
        break;
    }
    return {};
}

QList<QString> allAllowedExtensions(MessengerIntegrations channel)
{
    QList<QString> all;
    for (const auto &[kind, extensions] : allowedExtensions(channel))
        all.append(extensions);
    return all;
}

QString pickerTitle(MessengerIntegrations channel)
{
    const QString limit = QString::number(maxFilesPerPick);
    // Viber has its own text, which also names the video size; its values are 10 files, 1 MB for
    // images, 26 MB for videos and 49 MB for files.
    if (channel == MessengerIntegrations::viber)
        return fill(translate("Select files viber"),
            { { "limit", limit }, { "imageSize", getReadableSizeLimit(channel, MediaType::image) },
                { "videoSize", getReadableSizeLimit(channel, MediaType::video) },
                { "fileSize", getReadableSizeLimit(channel, MediaType::file) } });
    // No videoSize is passed here, so a "{videoSize}" in this text would be shown literally.
    // Telegram, for example, gets 5 MB for images and 20 MB for files.
    return fill(translate("Select files"),
        { { "limit", limit }, { "imageSize", getReadableSizeLimit(channel, MediaType::image) },
            { "fileSize", getReadableSizeLimit(channel, MediaType::file) } });
}

} // namespace telvana
