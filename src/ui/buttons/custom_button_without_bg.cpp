#include "ui/buttons/custom_button_without_bg.h"

#include "ui/buttons/button_look.h"
#include "ui/painting/app_colors.h"

namespace telvana
{

CustomButtonWithoutBg::CustomButtonWithoutBg(const QString &text, const QColor &textColor,
    const QColor &disabledTextColor, std::function<void()> onPressed, double /*width*/, double /*height*/, bool enabled,
    double fontSize, QWidget *parent)
    : QPushButton(text, parent)
    , m_onPressed(std::move(onPressed))
{
    setFont(ButtonLook::labelFont(fontSize, 400));
    setStyleSheet(ButtonLook::styleSheet(textColor, Qt::transparent, disabledTextColor, Qt::transparent, 24, 16));
    setCursor(Qt::PointingHandCursor);
    setEnabled(enabled && bool(m_onPressed));
    setMinimumSize(160, 48);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

QSize CustomButtonWithoutBg::sizeHint() const
{
    const QSize label = fontMetrics().size(0, text());
    return QSize(qMax(160, label.width() + 36), qMax(48, label.height() + 12));
}

PrimaryButtonWithoutBg::PrimaryButtonWithoutBg(
    const QString &text, std::function<void()> onPressed, bool enabled, double fontSize, QWidget *parent)
    : CustomButtonWithoutBg(text, QColor::fromRgba(AppColors::primary), QColor::fromRgba(AppColors::grey),
        std::move(onPressed), 160, 48, enabled, fontSize, parent)
{
}

CancelButtonWithoutBg::CancelButtonWithoutBg(
    const QString &text, std::function<void()> onPressed, bool enabled, double fontSize, QWidget *parent)
    : CustomButtonWithoutBg(text, QColor::fromRgba(AppColors::cancelRedText), Qt::white, std::move(onPressed), 160, 48,
        enabled, fontSize, parent)
{
}

} // namespace telvana
