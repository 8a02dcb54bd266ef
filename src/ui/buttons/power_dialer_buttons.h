#pragma once

#include "ui/buttons/round_icon_button.h"

namespace telvana
{

// The small round white buttons (30 by 30) of the power-dialer strip: icon
// in 85 % black, pressed highlight in the primary green.
class PowerDialerButton : public RoundIconButton
{
    Q_OBJECT
public:
    PowerDialerButton(std::function<void()> onPressed, const QString &icon, double iconSize, double side = 30,
        QWidget *parent = nullptr);
};

// Tooltip "Start power dialer".
class PowerDialerPlay : public PowerDialerButton
{
    Q_OBJECT
public:
    explicit PowerDialerPlay(std::function<void()> onPressed, QWidget *parent = nullptr);
};

// Tooltip "Next call".
class PowerDialerNext : public PowerDialerButton
{
    Q_OBJECT
public:
    explicit PowerDialerNext(std::function<void()> onPressed, QWidget *parent = nullptr);
};

// Tooltip "Pause power dialer".
class PowerDialerPause : public PowerDialerButton
{
    Q_OBJECT
public:
    explicit PowerDialerPause(std::function<void()> onPressed, QWidget *parent = nullptr);
};

} // namespace telvana
