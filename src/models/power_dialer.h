#pragma once

#include <QString>

namespace telvana
{

// The next number of a power-dialer campaign.
struct PowerDialer {
    qint64 id = 0; // the campaign row, acknowledged after the call
    QString phoneNumber; // digits only
    bool isLastNumber = false;
    QString fio; // empty when the row has no name

    bool operator==(const PowerDialer &) const = default;
};

// How a power-dialer call ended; sent by name.
enum class PowerDialerCallCompletionStatus { ok, fail };

inline QString powerDialerCallCompletionStatusName(PowerDialerCallCompletionStatus status)
{
    return status == PowerDialerCallCompletionStatus::ok ? QStringLiteral("ok") : QStringLiteral("fail");
}

} // namespace telvana
