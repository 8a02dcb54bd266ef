#pragma once

#include "ui/buttons/text_button.h"

#include <QPushButton>
#include <functional>

namespace telvana
{

// A filled capsule in the primary green with a white, centred label at
// 1.1 × the large font size, weight 300. Used by the pop-up dialogs.
class CapsuleButton : public TextButton
{
    Q_OBJECT
public:
    CapsuleButton(std::function<void()> onPressed, const QString &text, QWidget *parent = nullptr);

private:
    std::function<void()> m_onPressed;
};

} // namespace telvana
