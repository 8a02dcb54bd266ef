#pragma once

#include <QToolButton>
#include <functional>

namespace telvana
{

// A check-circle icon button (20, primary green) with the tooltip "Close dialog".
class CloseDialogButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CloseDialogButton(std::function<void()> onPressed, QWidget *parent = nullptr);

private:
    std::function<void()> m_onPressed;
};

} // namespace telvana
