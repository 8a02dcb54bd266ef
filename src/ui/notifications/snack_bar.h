#pragma once

#include <QColor>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace telvana
{

// A button at the end of a snack bar.
struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
    QColor color = Qt::white;
};

// Everything one snack bar shows; built by SnackBarAlert and SnackBarInfo.
struct SnackBar {
    // Without auto-hide a bar stays 365 days: until dismissed or replaced.
    static constexpr std::chrono::seconds kNoTimeLimit { 31'536'000 };

    bool autoHide = true;
    std::chrono::seconds displayTime { 4 };
    QString link;
    QString linkText;
    QString message;
    QColor backgroundColor;
    QColor textColor;
    std::optional<SnackBarAction> action;
    std::optional<QColor> actionColor;
    bool showCloseIcon = false;

    std::chrono::seconds effectiveDisplayTime() const { return autoHide ? displayTime : kNoTimeLimit; }
};

} // namespace telvana
