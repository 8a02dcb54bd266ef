#pragma once

#include <QSize>
#include <QString>

namespace telvana
{

// What setupWindowSize applies to the window.
struct WindowOptions {
    double width = 400.0;
    double height = 710.0;
    bool alwaysOnTop = true;

    static constexpr QSize minimumSize() { return QSize(320, 568); }
    static constexpr QSize maximumSize() { return QSize(600, 800); }
    static QString title() { return QStringLiteral("Telvana"); }
};

} // namespace telvana
