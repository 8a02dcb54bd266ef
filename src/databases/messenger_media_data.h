#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace telvana
{

// One row of `messenger_media`: a media item seen by one user in one dialog.
struct MessengerMediaData {
    qint64 id = 0;
    QString mediaId;
    QString userId;
    QString dialogId;
    std::optional<QString> messageId;
    QString type;
    std::optional<QString> downloadStatus;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const MessengerMediaData &) const = default;
};

// The insert form of a `messenger_media` row; absent columns are stored as NULL.
struct MessengerMediaCompanion {
    QString mediaId;
    QString userId;
    QString dialogId;
    std::optional<QString> messageId;
    QString type;
    std::optional<QString> downloadStatus;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
};

} // namespace telvana
