/*
 * Sets up a round check-mark tool button that runs the stored action on a click and is disabled
 * when there is none. The tooltip is set through the retranslation hook, so it can follow a change
 * of language.
 */
#include "ui/buttons/close_dialog_button.h"

#include "services/localization.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/retranslate.h"

namespace telvana
{

CloseDialogButton::CloseDialogButton(std::function<void()> onPressed, QWidget *parent)
    : QToolButton(parent)
    , m_onPressed(std::move(onPressed))
{
    // Rendered at 40 by 40 but shown at 20 by 20, which leaves spare pixels for scaled displays.
    setIcon(SvgPicture::icon(
        AppIcons::kitIconPath(QStringLiteral("check_circle")), QSize(40, 40), QColor::fromRgba(AppColors::primary)));
    setIconSize(QSize(20, 20));
    setFixedSize(40, 40);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    retranslateOnLanguageChange(this, [this] { setToolTip(translate("Close dialog")); });
    // A radius of 20 is half the fixed 40 by 40 box, so the pressed tint fills a circle.
    setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                                 " QToolButton:pressed { background: rgba(75,174,80,40); }"));
    setEnabled(bool(m_onPressed));
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

} // namespace telvana
