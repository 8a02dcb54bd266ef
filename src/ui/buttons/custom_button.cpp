/*
 * Builds the raised, filled text buttons: one base class does all the work, and the four kinds
 * below only choose its colours and pass the rest on. The base keeps both colours as members
 * because its style sheet is rebuilt from them when the display-scaled padding changes. A click
 * runs the stored action, whose presence at construction also decides whether the button is
 * enabled.
 */
#include "ui/buttons/custom_button.h"

#include "ui/buttons/button_look.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/styles.h"

namespace telvana
{

CustomButton::CustomButton(const QString &text, const QColor &textColor, const QColor &backgroundColor,
    std::function<void()> onPressed, double width, double /*height*/, bool /*enabled*/, double fontSize, int fontWeight,
    QWidget *parent)
    : TextButton(text, parent)
    , m_textColor(textColor)
    , m_backgroundColor(backgroundColor)
    , m_onPressed(std::move(onPressed))
{
    setFont(ButtonLook::labelFont(fontSize, fontWeight));
    // The callback outlives the constructor, so it reads the members and not the colour
    // parameters, which are gone by then.
    followDisplaySize(this, [this] {
        // The radius of 24 is half the fixed height of 48, which rounds the ends completely.
        setStyleSheet(ButtonLook::styleSheet(m_textColor, m_backgroundColor, QColor(0, 0, 0, 97), QColor(0, 0, 0, 31),
            24, qRound(styles::getCrmBtnPadding())));
        // A new padding changes the room the label needs, so the layout is told to ask for the
        // size again.
        updateGeometry();
    });
    ButtonLook::addElevation(this);
    setCursor(Qt::PointingHandCursor);
    setEnabled(bool(m_onPressed));
    setFixedHeight(48);
    // Only a preferred width: the horizontal policy Preferred lets a layout make the button
    // narrower or wider, while the height stays fixed.
    setPreferredWidth(qRound(width));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

// White on the primary colour; when pressed, the shared style sheet darkens that background.
PrimaryButton::PrimaryButton(const QString &text, std::function<void()> onPressed, double width, double fontSize,
    int fontWeight, QWidget *parent)
    : CustomButton(text, Qt::white, QColor::fromRgba(AppColors::primary), std::move(onPressed), width, 48, true,
        fontSize, fontWeight, parent)
{
}

// Dark text on light green, with smaller defaults than the other kinds: width 80 and font size 14
// against 160 and 16.
SecondaryButton::SecondaryButton(const QString &text, std::function<void()> onPressed, double width, double fontSize,
    int fontWeight, QWidget *parent)
    : CustomButton(text, QColor::fromRgba(AppColors::darkText), QColor::fromRgba(AppColors::lightGreen),
        std::move(onPressed), width, 48, true, fontSize, fontWeight, parent)
{
}

// Differs from the primary kind only in its orange background.
WarningButton::WarningButton(const QString &text, std::function<void()> onPressed, double width, double fontSize,
    int fontWeight, QWidget *parent)
    : CustomButton(text, Qt::white, QColor::fromRgba(AppColors::warningOrange), std::move(onPressed), width, 48, true,
        fontSize, fontWeight, parent)
{
}

// Differs from the primary kind only in its grey background, which is not the disabled look: that
// uses translucent black for both label and fill.
CancelButton::CancelButton(const QString &text, std::function<void()> onPressed, double width, double fontSize,
    int fontWeight, QWidget *parent)
    : CustomButton(text, Qt::white, QColor::fromRgba(AppColors::grey), std::move(onPressed), width, 48, true, fontSize,
        fontWeight, parent)
{
}

} // namespace telvana
