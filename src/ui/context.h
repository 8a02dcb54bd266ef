#pragma once

#include "ui/painting/text_style.h"

#include <QSizeF>
#include <optional>

class QWidget;

namespace telvana
{

// Sizes read from the view a widget is drawn in (its window). The static
// functions are the pure rules over a width w and height h; an instance binds
// them to one window's current size: BuildContextExtension(this).mediumFontSize().
class BuildContextExtension
{
public:
    explicit BuildContextExtension(const QWidget *context);
    explicit BuildContextExtension(QSizeF size)
        : m_size(size)
    {
    }

    QSizeF displaySize() const { return m_size; }
    double displayWidth() const { return m_size.width(); }
    double displayHeight() const { return m_size.height(); }

    double smallFontSize() const { return smallFontSize(m_size.width()); }
    double mediumFontSize() const { return mediumFontSize(m_size.width()); }
    double largeFontSize() const { return largeFontSize(m_size.width()); }
    double extraLargeFontSize() const { return extraLargeFontSize(m_size.width()); }
    double getSizeTabMenu() const { return getSizeTabMenu(m_size.width()); }
    TextStyle getTextStyleForTabsIndicator() const { return getTextStyleForTabsIndicator(m_size.width()); }
    double buttonSizeDialPad() const { return buttonSizeDialPad(m_size.width()); }
    double fontSizeDialPad() const { return fontSizeDialPad(m_size.width()); }
    double dialPadTextFontSize() const { return dialPadTextFontSize(m_size.width()); }
    std::optional<double> drawerWidth() const { return drawerWidth(m_size.width()); }
    double modalHeight() const { return modalHeight(m_size.height()); }
    TextStyle textStyleForSettingsTitle() const { return textStyleForSettingsTitle(m_size.width()); }
    TextStyle textStyleForSettingsSubTitle() const { return textStyleForSettingsSubTitle(m_size.width()); }

    static double smallFontSize(double w);
    static double mediumFontSize(double w);
    static double largeFontSize(double w);
    static double extraLargeFontSize(double w);
    static double getSizeTabMenu(double w);
    static TextStyle getTextStyleForTabsIndicator(double w);
    static double buttonSizeDialPad(double w);
    static double fontSizeDialPad(double w);
    static double dialPadTextFontSize(double w);
    // No value at and above 400: the default drawer width applies.
    static std::optional<double> drawerWidth(double w);
    static double modalHeight(double h);
    static TextStyle textStyleForSettingsTitle(double w);
    static TextStyle textStyleForSettingsSubTitle(double w);

private:
    QSizeF m_size;
};

} // namespace telvana
