/*
 * Sets up the back arrow as a flat tool button of fixed size whose look comes from an icon and a
 * style sheet, and whose click runs the stored action. It is left enabled even without an action,
 * in which case a click does nothing.
 */
#include "ui/buttons/back_button.h"

#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/svg_picture.h"

namespace telvana
{

BackButton::BackButton(std::function<void()> onPressed, QWidget *parent)
    : QToolButton(parent)
    , m_onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("back"));
    // Drawn at twice the size so that it stays sharp on scaled displays.
    const QSize drawn(2 * kIconSize, 2 * kIconSize);
    setIcon(SvgPicture::icon(AppIcons::kitIconPath(QStringLiteral("arrow_back")), drawn, AppColors::black75()));
    setIconSize(QSize(kIconSize, kIconSize));
    setFixedSize(kBoxSize, kBoxSize);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // HexArgb keeps the alpha of the 12 % black, which a plain name() would drop. The radius is
    // half the box, 40 / 2 = 20, so the hover and pressed background is a full circle.
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                 " QToolButton:hover, QToolButton:pressed { background: %1; border-radius: %2px; }")
                      .arg(AppColors::black12().name(QColor::HexArgb))
                      .arg(kBoxSize / 2));
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

} // namespace telvana
