/*
 * Defines the power-dialer buttons as presets of the round icon button. The base class here fixes
 * the colours, the padding of 0 and the pressed highlight, and the three kinds add their icon, its
 * size and a tooltip set through the retranslation hook. The actions are passed down to the round
 * button, which runs them on a click.
 */
#include "ui/buttons/power_dialer_buttons.h"

#include "services/localization.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/retranslate.h"

namespace telvana
{

PowerDialerButton::PowerDialerButton(
    std::function<void()> onPressed, const QString &icon, double iconSize, double side, QWidget *parent)
    : RoundIconButton(std::move(onPressed), AppIcons::kitIconPath(icon), AppColors::black85(), Qt::white, iconSize, 0,
        side, side, parent)
{
    QColor pressed = QColor::fromRgba(AppColors::primary);
    // An alpha of 90 out of 255 is about 35 %, so the highlight tints the white circle instead of
    // covering it. The icon is painted after it and keeps its full colour.
    pressed.setAlpha(90);
    setPressedColor(pressed);
}

PowerDialerPlay::PowerDialerPlay(std::function<void()> onPressed, QWidget *parent)
    : PowerDialerButton(std::move(onPressed), QStringLiteral("play"), 18, 30, parent)
{
    retranslateOnLanguageChange(this, [this] { setToolTip(translate("Start power dialer")); });
}

// Its icon is drawn at 21 where play and pause use 18; the box is 30 for all three.
PowerDialerNext::PowerDialerNext(std::function<void()> onPressed, QWidget *parent)
    : PowerDialerButton(std::move(onPressed), QStringLiteral("skip_next"), 21, 30, parent)
{
    retranslateOnLanguageChange(this, [this] { setToolTip(translate("Next call")); });
}

PowerDialerPause::PowerDialerPause(std::function<void()> onPressed, QWidget *parent)
    : PowerDialerButton(std::move(onPressed), QStringLiteral("pause"), 18, 30, parent)
{
    retranslateOnLanguageChange(this, [this] { setToolTip(translate("Pause power dialer")); });
}

} // namespace telvana
