#pragma once

#include "models/json_read.h"
#include "models/media_status.h"
#include "models/media_type.h"

#include <utility>

namespace telvana
{

struct MessengerWSSMediaUploaded;

// A media kind with its subtype, as read from a MIME type text.
struct MessengerMimeType {
    MediaType type = MediaType::file;
    QString subtype = QStringLiteral("null");
    QString source; // the text as the server sent it; not part of equality

    // "image/png" gives (image, "png"); an unknown first part gives file; a text without
    // "/" is logged and gives (file, "null").
    static MessengerMimeType parse(const QString &text);
    // The server's text when there was one, else kind "/" subtype.
    QString text() const;

    bool operator==(const MessengerMimeType &other) const { return type == other.type && subtype == other.subtype; }
};

// One file attached to a message.
struct MessengerDialogMedia {
    QString id;
    QString fileName;
    QString fileType;
    MessengerMimeType mimeType;
    qint64 size = 0;
    qint64 status = 0;
    bool thumbnail = false;

    static MessengerDialogMedia fromMap(const Json &j);
    static MessengerDialogMedia fromMediaEvent(const MessengerWSSMediaUploaded &event);
    Json toJson() const;

    MediaStatus mediaStatus() const { return mediaStatusFromNumber(status); }

    // "MessengerDialogChatMedia(id: ..., fileName: ..., ...)", for logs.
    QString toString() const;

    bool operator==(const MessengerDialogMedia &) const = default;
};

// The file type of a message file: a missing type counts as "file", and a file whose
// name ends in ".gif" (any case) is an image.
QString messengerMediaFileType(const std::optional<QString> &fileType, const QString &fileName);

} // namespace telvana
