/*
 * Answers the questions the chat's media widgets ask before acting: whether a drop or a file is
 * accepted, how picked files are previewed, and what a tap or an opening does. The functions are
 * independent of each other, need no call order and share no changing state; each result follows
 * from the arguments and the helpers called. Size checks and the limits shown to the user both
 * start from a channel and a media kind.
 */
#include "bloc/messenger_dialog_chat/components/media_rules.h"

#include "services/helpers/platform_file.h"
#include "services/localization.h"

#include <QSet>

namespace telvana
{

QString droppedImageName(qint64 msSinceEpoch, int position, DroppedImageKind kind)
{
    QString extension = QStringLiteral(".png");
    if (kind == DroppedImageKind::jpeg)
        extension = QStringLiteral(".jpeg");
    else if (kind == DroppedImageKind::gif)
        extension = QStringLiteral(".gif");
    // The position keeps images dropped in the same millisecond apart: position 2 at 1700000000000
    // as jpeg gives "dropped_image_1700000000000_2.jpeg".
    return QStringLiteral("dropped_image_") + QString::number(msSinceEpoch) + QLatin1Char('_')
        + QString::number(position) + extension;
}

bool channelTakesDrops(MessengerIntegrations channel)
{
    // This is an exclusion list, so a channel newly added to the enum takes drops unless it is
    // named here.
    return channel != MessengerIntegrations::sms && channel != MessengerIntegrations::unknown;
}

std::optional<QString> droppedFileRefusal(MessengerIntegrations channel, const QString &name, qint64 size)
{
    // The kind comes from the name alone, and the same kind selects both the limit tested and the
    // limit quoted in the alert.
    const MediaType kind = PlatformFileExtension::mediaType(name);
    if (size <= getSizeLimit(channel, kind))
        return std::nullopt;
    return translate(QStringLiteral("File is too large"),
        { { QStringLiteral("name"), name }, { QStringLiteral("size"), getReadableSizeLimit(channel, kind) } });
}

bool pickedFileRendersAsImage(const PickedFile &file)
{
    // The last member stays empty, so the check has only path, name and size to go by.
    return PlatformFileExtension::isRenderImage(PlatformFile { file.path, file.name, file.size, {} });
}

MediaPopupPreview mediaPopupPreview(const QList<PickedFile> &files)
{
    // The size is tested first, so an empty list never reaches files[0] and ends up as the list
    // preview.
    if (files.size() == 1 && pickedFileRendersAsImage(files[0]))
        return MediaPopupPreview::single;
    if (files.size() == 2 && pickedFileRendersAsImage(files[0]) && pickedFileRendersAsImage(files[1]))
        return MediaPopupPreview::pair;
    return MediaPopupPreview::list;
}

QList<std::pair<QString, QString>> mediaLimitLines(MessengerIntegrations channel)
{
    QList<std::pair<QString, QString>> lines;
    lines.append({ translate("Images"), getReadableSizeLimit(channel, MediaType::image) });
    if (channel == MessengerIntegrations::viber || channel == MessengerIntegrations::sms
        || channel == MessengerIntegrations::unknown)
        lines.append({ translate("Video"), getReadableSizeLimit(channel, MediaType::video) });
    lines.append({ translate("Other files"), getReadableSizeLimit(channel, MediaType::file) });
    return lines;
}

ReceivedFileOpening receivedFileOpening(const QString &fileName)
{
    // Kinds whose default programs only show the file. Anything that can run
    // code when opened (programs, scripts, launchers, web pages, macro-enabled
    // office files, vector images with scripts) or is not known here is
    // revealed instead.
    static const QSet<QString> allowed { // pictures
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("bmp"), QStringLiteral("tiff"),
        QStringLiteral("tif"), QStringLiteral("ico"), QStringLiteral("psd"),
        // sound
        QStringLiteral("aac"), QStringLiteral("ac3"), QStringLiteral("mp3"), QStringLiteral("oga"),
        QStringLiteral("ogg"), QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("wma"),
        QStringLiteral("m4a"), QStringLiteral("aiff"), QStringLiteral("opus"),
        // video
        QStringLiteral("avi"), QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("mp4"),
        QStringLiteral("3gp"), QStringLiteral("mov"), QStringLiteral("mkv"), QStringLiteral("m4v"),
        QStringLiteral("webm"),
        // documents
        QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("log"), QStringLiteral("csv"),
        QStringLiteral("rtf"), QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("dotx"),
        QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("ppt"), QStringLiteral("pptx"),
        QStringLiteral("odt"), QStringLiteral("ods"), QStringLiteral("odp")
    };
    // Only the part after the last dot counts: "photo.jpg.exe" yields "exe" and is revealed,
    // "Report.PDF" yields "pdf" and opens, and a trailing dot yields an empty extension, which is
    // revealed.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return ReceivedFileOpening::reveal;
    return allowed.contains(fileName.mid(dot + 1).toLower()) ? ReceivedFileOpening::open : ReceivedFileOpening::reveal;
}

MediaTapAction mediaTapAction(const ChatMedia &media, bool hasDialogMedia)
{
    if (!hasDialogMedia)
        return MediaTapAction::none;
    // This must precede the download test below, or a tap during a running transfer would return
    // download instead of cancelling. It also comes before the error test, so a set error does not
    // block cancelling.
    if (media.isUploading && media.needsDownload)
        return MediaTapAction::cancelDownload;
    if (media.error || media.isProcessing)
        return MediaTapAction::none;
    // Tested before the url, so a medium that has none yet can still be downloaded.
    if (media.needsDownload)
        return MediaTapAction::download;
    if (!media.url || media.isLottie)
        return MediaTapAction::none;
    return MediaTapAction::open;
}

} // namespace telvana
