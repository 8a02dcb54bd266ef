#include "models/extended_call.h"

namespace telvana {

QString ExtendedCall::keyFor(const std::optional<QString> &uniqueIdHeader, const std::optional<QString> &sipCallId,
                             quintptr identity)
{
    if (uniqueIdHeader)
        return *uniqueIdHeader;
    if (sipCallId)
        return *sipCallId;
    return QString::number(identity);
}

qint64 ExtendedCall::durationSeconds(qint64 nowMs) const
{
    if (callStart == 0)
        return 0;
    const qint64 elapsed = nowMs - callStart;
    // Halves away from zero: 1,499 ms is 1 s, 1,500 ms is 2 s.
    return elapsed >= 0 ? (elapsed + 500) / 1000 : -((-elapsed + 500) / 1000);
}

QString extendedCallStatusName(ExtendedCallStatuses status)
{
    switch (status) {
    case ExtendedCallStatuses::init: return QStringLiteral("init");
    case ExtendedCallStatuses::connecting: return QStringLiteral("connecting");
    case ExtendedCallStatuses::progress: return QStringLiteral("progress");
    case ExtendedCallStatuses::ended: return QStringLiteral("ended");
    case ExtendedCallStatuses::declined: return QStringLiteral("declined");
    case ExtendedCallStatuses::busy: break;
    }
    return QStringLiteral("busy");
}

} // namespace telvana
