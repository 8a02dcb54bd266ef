#pragma once

#include <QToolButton>
#include <functional>

namespace telvana
{

// The kit's back arrow: the "arrow_back" icon in 75 % black on no background,
// with the pointing-hand cursor. Every page header with a way back uses it.
class BackButton : public QToolButton
{
    Q_OBJECT
public:
    explicit BackButton(std::function<void()> onPressed, QWidget *parent = nullptr);

    // The side of the icon and of the square the button takes.
    static constexpr int kIconSize = 22;
    static constexpr int kBoxSize = 40;

private:
    std::function<void()> m_onPressed;
};

} // namespace telvana
