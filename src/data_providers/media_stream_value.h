#pragma once

#include "app/app_logs.h"
#include "databases/messenger_media_with_files.h"
#include "models/media_error_type.h"
#include "models/media_type.h"
#include "models/transfer_status.h"

#include <QFileInfo>
#include <optional>

namespace telvana
{

// The live state of one media transfer: the media row with its file rows, the last
// transfer status, the progress (a fraction) and the error kind of a failed transfer.
struct MediaStreamValue {
    MessengerMediaWithFiles files;
    std::optional<TransferStatus> taskStatus;
    std::optional<double> progress;
    std::optional<MediaErrorType> errorType;

    // The display path: the file row's path when that file exists, else the thumbnail's.
    QString url() const
    {
        if (files.file && files.file->filePath && QFileInfo::exists(*files.file->filePath))
            return *files.file->filePath;
        if (files.thumbnail && files.thumbnail->filePath)
            return *files.thumbnail->filePath;
        return {};
    }

    // The media row's kind: "image", "video", "audio" and "text" name theirs,
    // any other text is a file. A row without a type (not read) is logged and
    // taken for a file.
    MediaType type() const
    {
        if (files.media.type.isEmpty()) {
            log.e(QStringLiteral("MediaStreamValue"), QStringLiteral("Unknow media type"),
                LogError(QStringLiteral("media %1 has no type").arg(files.media.mediaId)));
            return MediaType::file;
        }
        return mediaTypeFromName(files.media.type);
    }

    // The same transfer with the given parts replaced; a part left out keeps
    // its value (none can be cleared this way) and the files always stay.
    MediaStreamValue copyWith(std::optional<MediaErrorType> newErrorType = std::nullopt,
        std::optional<double> newProgress = std::nullopt,
        std::optional<TransferStatus> newTaskStatus = std::nullopt) const
    {
        MediaStreamValue next = *this;
        if (newErrorType)
            next.errorType = newErrorType;
        if (newProgress)
            next.progress = newProgress;
        if (newTaskStatus)
            next.taskStatus = newTaskStatus;
        return next;
    }

    bool operator==(const MediaStreamValue &) const = default;
};

} // namespace telvana
