#pragma once

#include "models/chat_media.h"
#include "models/messenger_integrations.h"
#include "models/platform_media_file.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace telvana
{

// Image data that exists only in a drag, by the order in which a dropped
// item is tried.
enum class DroppedImageKind { png, jpeg, gif };

// "dropped_image_<ms>_<position>.png" (".jpeg", ".gif").
QString droppedImageName(qint64 msSinceEpoch, int position, DroppedImageKind kind);

// Whether a dialog of the channel takes dropped files: Telegram, Viber,
// Messenger and the web chat do; SMS and unknown channels do not.
bool channelTakesDrops(MessengerIntegrations channel);

// The alert for a dropped file above the channel's limit for its kind
// ("File is too large" with its name and the readable limit), or none when
// the file may be kept. A size equal to the limit passes; on the SMS and
// unknown channels every non-empty file is too large.
std::optional<QString> droppedFileRefusal(MessengerIntegrations channel, const QString &name, qint64 size);

// The media pop-up's preview: one picture, two pictures side by side, or
// the list of rows.
enum class MediaPopupPreview { single, pair, list };
MediaPopupPreview mediaPopupPreview(const QList<PickedFile> &files);
bool pickedFileRendersAsImage(const PickedFile &file);

// The most files the pop-up takes.
inline constexpr int mediaPopupFilesCountLimit = 10;

// The lines of the "Learn more" tooltip after its title: (kind label, readable
// limit); the video line only for Viber, SMS and unknown.
QList<std::pair<QString, QString>> mediaLimitLines(MessengerIntegrations channel);

// What opening a received file does: allow-listed document and media types
// open with their default program; everything else (programs, scripts,
// launchers, unknown kinds) is only shown in the file manager.
enum class ReceivedFileOpening { open, reveal };
ReceivedFileOpening receivedFileOpening(const QString &fileName);

// What a tap on a medium of the conversation does.
enum class MediaTapAction { none, cancelDownload, download, open };
// `hasDialogMedia`: the medium carries the dialog's media record.
MediaTapAction mediaTapAction(const ChatMedia &media, bool hasDialogMedia);

} // namespace telvana
