/*
 * Hands its action and text on to CapsuleButton and adds no behaviour.
 */
#include "ui/widgets/settings/settings_button.h"

namespace telvana
{

SettingsButton::SettingsButton(std::function<void()> onPressed, const QString &text, QWidget *parent)
    : CapsuleButton(std::move(onPressed), text, parent)
{
}

} // namespace telvana
