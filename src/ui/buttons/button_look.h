#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPushButton;

namespace telvana::ButtonLook
{

// The font of a kit button label (family "Roboto", letter spacing 0.25).
QFont labelFont(double fontSize, int fontWeight);
// A style sheet for a rounded button: colours for the enabled and disabled
// looks, corner radius, horizontal inner space.
QString styleSheet(const QColor &text, const QColor &background, const QColor &disabledText,
    const QColor &disabledBackground, int radius, int horizontalPadding);
// The light shadow of a raised button.
void addElevation(QPushButton *button);

} // namespace telvana::ButtonLook
