#pragma once

#include "services/helpers/one_shot_timer.h"

#include <QCoroTask>
#include <QDateTime>
#include <chrono>
#include <memory>

namespace telvana
{

// The core state object's time: "now" on the local wall clock, its one-shot
// timers and its short waits. Tests give a clock they move by hand.
class CoreClock
{
public:
    virtual ~CoreClock() = default;
    virtual QDateTime now() const = 0;
    virtual std::unique_ptr<OneShotTimer> makeTimer() = 0;
    virtual QCoro::Task<> wait(std::chrono::milliseconds duration) = 0;
};

// The system clock and the event loop's timers.
class SystemCoreClock : public CoreClock
{
public:
    QDateTime now() const override;
    std::unique_ptr<OneShotTimer> makeTimer() override;
    QCoro::Task<> wait(std::chrono::milliseconds duration) override;
};

} // namespace telvana
