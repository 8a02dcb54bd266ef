#pragma once

#include "models/media_type.h"

#include <QList>
#include <QString>
#include <utility>

namespace telvana
{

// The channel a client dialog arrives through.
enum class MessengerIntegrations { telegram, viber, messenger, chat, sms, unknown };

// Exact comparison: "telegram", "viber", "facebookMessenger", "chat", "sms"; any other
// text (other case, an SMS provider's name, empty) is unknown.
MessengerIntegrations messengerIntegrationFromString(const QString &name);

// "Telegram", "Viber", "Messenger", "Chat", "SMS", "Unknown".
QString messengerIntegrationLabel(MessengerIntegrations channel);

// The largest file of a kind that the channel accepts, in bytes (1 MB = 1,048,576 bytes);
// a file is too big when its size is greater than this.
qint64 getSizeLimit(MessengerIntegrations channel, MediaType mediaType);
// The largest of them all: no channel carries a bigger file.
qint64 largestSizeLimit();

// The limit for display: whole MB, a blank and the translated "MB"; audio shows the file
// text; text (and any other kind) shows "0 B".
QString getReadableSizeLimit(MessengerIntegrations channel, MediaType mediaType);

// The accepted lower-case extensions per kind, in the order image, audio, video, file;
// empty for sms and unknown.
QList<std::pair<MediaType, QList<QString>>> allowedExtensions(MessengerIntegrations channel);

// Every accepted extension in the order of allowedExtensions, duplicates kept.
QList<QString> allAllowedExtensions(MessengerIntegrations channel);

// The title of the file picker, with the channel's limits filled in.
QString pickerTitle(MessengerIntegrations channel);

// The most files one pick may send.
inline constexpr int maxFilesPerPick = 10;

} // namespace telvana
