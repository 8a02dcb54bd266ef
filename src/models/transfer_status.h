#pragma once

#include <QString>
#include <optional>

namespace telvana
{

// The status of one background transfer as the transfer manager reports it.
// The names are what the media database stores.
enum class TransferStatus { enqueued, running, complete, notFound, failed, canceled, waitingToRetry, paused };

inline QString transferStatusName(TransferStatus status)
{
    switch (status) {
    case TransferStatus::enqueued:
        return QStringLiteral("enqueued");
    case TransferStatus::running:
        return QStringLiteral("running");
    case TransferStatus::complete:
        return QStringLiteral("complete");
    case TransferStatus::notFound:
        return QStringLiteral("notFound");
    case TransferStatus::failed:
        return QStringLiteral("failed");
    case TransferStatus::canceled:
        return QStringLiteral("canceled");
    case TransferStatus::waitingToRetry:
        return QStringLiteral("waitingToRetry");
    case TransferStatus::paused:
        return QStringLiteral("paused");
    }
    return QStringLiteral("enqueued");
}

// The status a stored name stands for; none for an empty or unknown name.
inline std::optional<TransferStatus> transferStatusFromName(const QString &name)
{
    for (auto status : { TransferStatus::enqueued, TransferStatus::running, TransferStatus::complete,
             TransferStatus::notFound, TransferStatus::failed, TransferStatus::canceled, TransferStatus::waitingToRetry,
             TransferStatus::paused }) {
        if (transferStatusName(status) == name)
            return status;
    }
    return std::nullopt;
}

// A final status: the transfer has ended.
inline bool isFinalTransferStatus(TransferStatus status)
{
    return status == TransferStatus::complete || status == TransferStatus::notFound || status == TransferStatus::failed
        || status == TransferStatus::canceled;
}

} // namespace telvana
