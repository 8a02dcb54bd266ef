#pragma once

#include <QtGlobal>

namespace telvana
{

// The server's state of one media item; each value carries the server's number.
enum class MediaStatus { error = -1, processing = 0, success = 1, cancelled = -3 };

inline int mediaStatusNumber(MediaStatus status)
{
    return static_cast<int>(status);
}

// 0 processing, 1 success, -3 cancelled; every other number is an error.
inline MediaStatus mediaStatusFromNumber(qint64 number)
{
    switch (number) {
    case 0:
        return MediaStatus::processing;
    case 1:
        return MediaStatus::success;
    case -3:
        return MediaStatus::cancelled;
    default:
        return MediaStatus::error;
    }
}

} // namespace telvana
