#pragma once

#include "models/json_read.h"
#include "models/media_type.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace telvana
{

// A mime type as the chat reads it: its kind and its subtype ("webm").
struct ChatMimeType {
    MediaType kind = MediaType::file;
    QString subtype;
    bool operator==(const ChatMimeType &) const = default;
};

// One attachment of a chat message. fileName and type are always set; an
// absent flag counts as false.
struct ChatMedia {
    std::optional<QString> url; // local path, "assets..." or "http..."; absent: nothing to draw yet
    QString fileName;
    MediaType type = MediaType::file;
    bool isUploading = false; // a transfer (up or down) is running
    std::optional<QDateTime> uploadedDate;
    Json customProperties; // for the screens; takes no part in equality
    bool needsDownload = false;
    std::optional<QString> sizeLabel;
    std::optional<QString> statusText;
    std::optional<double> progress; // 0..1; absent: indeterminate
    std::optional<ChatMimeType> mimeType;
    std::optional<QString> error; // set: the media failed
    bool isProcessing = false;
    bool isLottie = false;

    // A message whose whole text is the address of a GIF.
    static ChatMedia gif(const QString &url);

    // False when the lower-cased file name ends with svg, ico, psd or tiff.
    bool isRenderImage() const;

    bool operator==(const ChatMedia &other) const;
    Json toJson() const;
};

} // namespace telvana
