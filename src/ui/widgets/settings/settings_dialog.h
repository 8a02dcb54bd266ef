#pragma once

#include "ui/elements/popup_dialog.h"

namespace telvana
{

// The settings prompt: the settings gears (120 by 120), the message and a
// settings button, with a closing cross. Texts come translated.
class SettingsDialog : public PopupDialog
{
    Q_OBJECT
public:
    SettingsDialog(std::function<void()> onPressed, const QString &furtherText, const QString &message,
        const QString &buttonText, QWidget *parent = nullptr);
};

} // namespace telvana
