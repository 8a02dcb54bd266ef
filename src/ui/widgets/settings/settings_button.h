#pragma once

#include "ui/buttons/capsule_button.h"

namespace telvana
{

// The button of the settings dialog: a capsule button with the action and text.
class SettingsButton : public CapsuleButton
{
    Q_OBJECT
public:
    SettingsButton(std::function<void()> onPressed, const QString &text, QWidget *parent = nullptr);
};

} // namespace telvana
