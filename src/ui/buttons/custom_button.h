#pragma once

#include "ui/buttons/text_button.h"

#include <QColor>
#include <QPushButton>
#include <functional>

namespace telvana
{

// A rounded (radius 30), raised text button with a background: the given
// width where the window leaves room, else as wide as its label (shortened
// with an ellipsis where even that does not fit), 48 high (the height given
// is not consulted), inner space of the display-scaled button padding left and right. Enabled exactly when an
// action is given. The label is passed already translated.
class CustomButton : public TextButton
{
    Q_OBJECT
public:
    CustomButton(const QString &text, const QColor &textColor, const QColor &backgroundColor,
        std::function<void()> onPressed, double width = 0, double height = 48, bool enabled = true,
        double fontSize = 16, int fontWeight = 500, QWidget *parent = nullptr);

    QColor textColor() const { return m_textColor; }
    QColor backgroundColor() const { return m_backgroundColor; }

private:
    QColor m_textColor;
    QColor m_backgroundColor;
    std::function<void()> m_onPressed;
};

// The kinds in use. width and fontSize as the screens give them.
class PrimaryButton : public CustomButton
{
    Q_OBJECT
public:
    PrimaryButton(const QString &text, std::function<void()> onPressed, double width = 160, double fontSize = 16,
        int fontWeight = 500, QWidget *parent = nullptr);
};

class SecondaryButton : public CustomButton
{
    Q_OBJECT
public:
    SecondaryButton(const QString &text, std::function<void()> onPressed, double width = 80, double fontSize = 14,
        int fontWeight = 500, QWidget *parent = nullptr);
};

class WarningButton : public CustomButton
{
    Q_OBJECT
public:
    WarningButton(const QString &text, std::function<void()> onPressed, double width = 160, double fontSize = 16,
        int fontWeight = 500, QWidget *parent = nullptr);
};

class CancelButton : public CustomButton
{
    Q_OBJECT
public:
    CancelButton(const QString &text, std::function<void()> onPressed, double width = 160, double fontSize = 16,
        int fontWeight = 500, QWidget *parent = nullptr);
};

} // namespace telvana
