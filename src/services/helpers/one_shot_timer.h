#pragma once

#include <QTimer>
#include <functional>

namespace telvana
{

// A timer that runs one action once after a delay. Injected where tests must
// not wait on the real clock.
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    // Starts the timer anew: a pending action is forgotten.
    virtual void start(int milliseconds, std::function<void()> action) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The event loop's timer.
class QtOneShotTimer : public OneShotTimer
{
public:
    QtOneShotTimer();
    void start(int milliseconds, std::function<void()> action) override;
    void stop() override;
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};

} // namespace telvana
