/*
 * Turns a window's width or height into font sizes, dial-pad sizes and other measures through
 * small piecewise rules. The static functions keep no state. An instance copies the size once,
 * when it is made, so it doesn't follow a later resize and a new one is needed to read the new
 * size.
 */
#include "ui/context.h"

#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"

#include <QWidget>

namespace telvana
{

// A null widget falls back to the display size.
BuildContextExtension::BuildContextExtension(const QWidget *context)
    : m_size(context && context->window() ? QSizeF(context->window()->size()) : styles::displaySize())
{
}

double BuildContextExtension::smallFontSize(double w)
{
    // The two parts meet: 399 gives 11.97, and 400 gives 12.
    return w < 400 ? w * 0.03 : 12;
}

double BuildContextExtension::mediumFontSize(double w)
{
    // Flat, then growing, then flat: 400 gives 12, 450 gives 13.5, and 470 gives 14.
    if (w <= 400)
        return 12;
    if (w < 470)
        return w * 0.03;
    return 14;
}

double BuildContextExtension::largeFontSize(double w)
{
    return w < 400 ? w * 0.04 : 16;
}
double BuildContextExtension::extraLargeFontSize(double w)
{
    return w < 400 ? w * 0.05 : 18;
}
double BuildContextExtension::getSizeTabMenu(double w)
{
    return w > 340 ? 30 : w * 0.08;
}

TextStyle BuildContextExtension::getTextStyleForTabsIndicator(double w)
{
    TextStyle style;
    style.size = mediumFontSize(w);
    style.weight = 400;
    style.letterSpacing = 0.25;
    return style;
}

double BuildContextExtension::buttonSizeDialPad(double w)
{
    if (w < 324)
        return 66;
    if (w >= 440)
        return 88;
    return w * 0.23;
}

double BuildContextExtension::fontSizeDialPad(double w)
{
    return w < 400 ? w * 0.08 : 32;
}
double BuildContextExtension::dialPadTextFontSize(double w)
{
    return w < 400 ? w * 0.02 * 1.3 : 12;
}

std::optional<double> BuildContextExtension::drawerWidth(double w)
{
    // A width of 360 gives a drawer of 288.
    if (w < 400)
        return w * 0.8;
    return std::nullopt;
}

double BuildContextExtension::modalHeight(double h)
{
    // A height of 800 gives 430. The result is positive only for heights above about 83.
    return h * 0.6 - 50;
}

TextStyle BuildContextExtension::textStyleForSettingsTitle(double w)
{
    return TextStyle { AppColors::black85(), largeFontSize(w), 600, 0.1, QStringLiteral("Open Sans") };
}

TextStyle BuildContextExtension::textStyleForSettingsSubTitle(double w)
{
    return TextStyle { AppColors::black85(), mediumFontSize(w), 400, 0.1, QStringLiteral("Open Sans") };
}

} // namespace telvana
