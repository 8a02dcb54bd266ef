/*
 * Builds flat text buttons from the shared font and style sheet, with a transparent background in
 * both the enabled and the disabled look. The two kinds below only supply label colours and
 * forward everything else. The click handler checks the action again before running it, so an
 * empty one is never called.
 */
#include "ui/buttons/custom_button_without_bg.h"

#include "ui/buttons/button_look.h"
#include "ui/painting/app_colors.h"

namespace telvana
{

CustomButtonWithoutBg::CustomButtonWithoutBg(const QString &text, const QColor &textColor,
    const QColor &disabledTextColor, std::function<void()> onPressed, double /*width*/, double /*height*/, bool enabled,
    double fontSize, QWidget *parent)
    : TextButton(text, parent)
    , m_onPressed(std::move(onPressed))
{
    setFont(ButtonLook::labelFont(fontSize, 400));
    // Passing a background with alpha 0 makes the shared style sheet use its faint black tint for
    // the pressed state. Radius and padding are constants here, so the sheet is set once and does
    // not follow the display size.
    setStyleSheet(ButtonLook::styleSheet(textColor, Qt::transparent, disabledTextColor, Qt::transparent, 24, 16));
    setCursor(Qt::PointingHandCursor);
    // Both conditions are needed: with enabled true but no action, the button is still disabled.
    setEnabled(enabled && bool(m_onPressed));
    setPreferredWidth(160);
    // A minimum, not a fixed height: the Fixed vertical policy holds a layout to the size hint,
    // and this raises it to 48 when the hint is smaller.
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

// The label goes from the primary colour to grey when disabled.
PrimaryButtonWithoutBg::PrimaryButtonWithoutBg(
    const QString &text, std::function<void()> onPressed, bool enabled, double fontSize, QWidget *parent)
    : CustomButtonWithoutBg(text, QColor::fromRgba(AppColors::primary), QColor::fromRgba(AppColors::grey),
        std::move(onPressed), 160, 48, enabled, fontSize, parent)
{
}

// The label is red when enabled and white when disabled.
CancelButtonWithoutBg::CancelButtonWithoutBg(
    const QString &text, std::function<void()> onPressed, bool enabled, double fontSize, QWidget *parent)
    : CustomButtonWithoutBg(text, QColor::fromRgba(AppColors::cancelRedText), Qt::white, std::move(onPressed), 160, 48,
        enabled, fontSize, parent)
{
}

} // namespace telvana
