#pragma once

#include "ui/buttons/text_button.h"

#include <QColor>
#include <QPushButton>
#include <functional>

namespace telvana
{

// A flat text button without background or shadow, 160 by 48 where the
// window leaves room, else as wide as its label (shortened with an ellipsis
// where even that does not fit; the width given is not consulted). Enabled only when the enabled flag is
// true and an action is given; the label takes the disabled colour otherwise.
class CustomButtonWithoutBg : public TextButton
{
    Q_OBJECT
public:
    CustomButtonWithoutBg(const QString &text, const QColor &textColor, const QColor &disabledTextColor,
        std::function<void()> onPressed, double width = 160, double height = 48, bool enabled = true,
        double fontSize = 16, QWidget *parent = nullptr);

private:
    std::function<void()> m_onPressed;
};

class PrimaryButtonWithoutBg : public CustomButtonWithoutBg
{
    Q_OBJECT
public:
    PrimaryButtonWithoutBg(const QString &text, std::function<void()> onPressed, bool enabled = true,
        double fontSize = 16, QWidget *parent = nullptr);
};

class CancelButtonWithoutBg : public CustomButtonWithoutBg
{
    Q_OBJECT
public:
    CancelButtonWithoutBg(const QString &text, std::function<void()> onPressed, bool enabled = true,
        double fontSize = 16, QWidget *parent = nullptr);
};

} // namespace telvana
