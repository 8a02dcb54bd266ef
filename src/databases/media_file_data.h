#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace telvana
{

// One row of `media_file` (and of `media_thumbnail`, which has the same columns):
// the file on disk that holds a media item.
struct MediaFileData {
    qint64 id = 0;
    qint64 messengerMediaId = 0;
    QString name;
    std::optional<QString> filePath;
    QString taskId;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const MediaFileData &) const = default;
};

using MediaThumbnailData = MediaFileData;

// The insert form of a `media_file` row; absent columns are stored as NULL.
struct MediaFileCompanion {
    qint64 messengerMediaId = 0;
    QString name;
    std::optional<QString> filePath;
    QString taskId;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
};

} // namespace telvana
