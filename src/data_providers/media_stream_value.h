#pragma once

#include "databases/messenger_media_with_files.h"
#include "models/media_error_type.h"
#include "models/transfer_status.h"

#include <QFileInfo>

#include <optional>

namespace telvana {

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

    bool operator==(const MediaStreamValue &) const = default;
};

} // namespace telvana
