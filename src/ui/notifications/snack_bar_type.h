#pragma once

#include <QString>

namespace telvana
{

// Which snack bar a presentation event asks for: alert (dark red) or info (light green).
enum class SnackBarType { alert, info };

// A message for a snack bar, already translated, with its kind.
struct SnackBarMessage {
    QString message;
    SnackBarType type = SnackBarType::alert;

    bool operator==(const SnackBarMessage &) const = default;
};

} // namespace telvana
