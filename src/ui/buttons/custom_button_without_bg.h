#pragma once

#include <QColor>
#include <QPushButton>
#include <functional>

namespace telvana
{

// A flat text button without background or shadow, at least 160 by 48
// (the width given is not consulted). Enabled only when the enabled flag is
// true and an action is given; the label takes the disabled colour otherwise.
class CustomButtonWithoutBg : public QPushButton
{
    Q_OBJECT
public:
    CustomButtonWithoutBg(const QString &text, const QColor &textColor, const QColor &disabledTextColor,
        std::function<void()> onPressed, double width = 160, double height = 48, bool enabled = true,
        double fontSize = 16, QWidget *parent = nullptr);

    QSize sizeHint() const override;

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
