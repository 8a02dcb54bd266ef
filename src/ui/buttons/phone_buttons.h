#pragma once

#include "ui/buttons/round_icon_button.h"

namespace telvana
{

// The round telephone buttons of the call bars, the call screen and the call
// controls. Sides come from the display-scaled styles of the window.
class PhoneButton : public RoundIconButton
{
    Q_OBJECT
public:
    PhoneButton(std::function<void()> onPressed, const QString &icon, const QColor &iconColor,
        const QColor &backgroundColor, double iconSize, double padding, double height, double width,
        QWidget *parent = nullptr);
};

// Answer in the main page's call bars: side getSizeCallingBtn.
class PickUpPhone : public PhoneButton
{
    Q_OBJECT
public:
    explicit PickUpPhone(std::function<void()> onPressed, double padding = 0, QWidget *parent = nullptr);
};

// Hang up in the main page's call bars.
class PutDownPhone : public PhoneButton
{
    Q_OBJECT
public:
    explicit PutDownPhone(std::function<void()> onPressed, double padding = 0, QWidget *parent = nullptr);
};

// Answer on the call screen: side buttonSizeDialPad, tooltip "Pick up call".
class PickUpPhoneBig : public PhoneButton
{
    Q_OBJECT
public:
    explicit PickUpPhoneBig(std::function<void()> onPressed, QWidget *parent = nullptr);
};

// Hang up on the call screen: side buttonSizeDialPad, tooltip "Hangup call".
class PutDownPhoneBig : public PhoneButton
{
    Q_OBJECT
public:
    explicit PutDownPhoneBig(std::function<void()> onPressed, QWidget *parent = nullptr);
};

// Call controls: side 58 (24 in the new-call and transfer modals).
class DialpadButton : public PhoneButton
{
    Q_OBJECT
public:
    explicit DialpadButton(std::function<void()> onPressed, double side = 58, QWidget *parent = nullptr);
};

class NewCallButton : public PhoneButton
{
    Q_OBJECT
public:
    explicit NewCallButton(std::function<void()> onPressed, QWidget *parent = nullptr);
};

class CreateContactButton : public PhoneButton
{
    Q_OBJECT
public:
    explicit CreateContactButton(std::function<void()> onPressed, QWidget *parent = nullptr);
};

// A round white 32 by 32 button with the SMS picture, 35 wide.
class SmsNumber : public RoundIconButton
{
    Q_OBJECT
public:
    explicit SmsNumber(std::function<void()> onPressed, QWidget *parent = nullptr);
};

} // namespace telvana
