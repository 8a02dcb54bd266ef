#pragma once

#include <QString>

namespace telvana
{

// The number typed on the dial pad, shared by every dial pad of the signed-in application.
struct DialerState {
    QString number;

    bool operator==(const DialerState &) const = default;

    DialerState copyWith(const QString &nextNumber) const { return DialerState { nextNumber }; }
};

} // namespace telvana
