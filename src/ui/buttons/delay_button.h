#pragma once

#include "ui/buttons/text_button.h"

#include <QPushButton>
#include <chrono>
#include <functional>

namespace telvana
{

// A primary-looking button (white on green, 160 by 48 where the window leaves room) that calls
// its action at most once in any 700 ms: a press while blocked does nothing.
// The blocking is measured on a clock that tests can replace.
class DelayButton : public TextButton
{
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::milliseconds()>;
    static constexpr std::chrono::milliseconds kBlockTime { 700 };

    DelayButton(const QString &text, std::function<void()> onPressed, double fontSize = 16, QWidget *parent = nullptr);

    // The time source of the blocking (a monotonic clock by default).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    bool isBlocked() const;

private:
    void press();

    std::function<void()> m_onPressed;
    Clock m_clock;
    bool m_blocked = false;
    std::chrono::milliseconds m_blockedSince { 0 };
};

class PrimaryDelayButton : public DelayButton
{
    Q_OBJECT
public:
    using DelayButton::DelayButton;
};

} // namespace telvana
