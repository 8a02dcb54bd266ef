#pragma once

#include "services/helpers/one_shot_timer.h"

#include <QDateTime>
#include <memory>

namespace telvana
{

// "Now" and the timers of the call engine (the ticker, the close timer, the
// delayed player stop, the re-register check). Tests give a manual clock.
class VoIPClock
{
public:
    virtual ~VoIPClock() = default;
    virtual qint64 nowMs() const = 0;
    virtual std::unique_ptr<OneShotTimer> makeTimer() = 0;
};

// The system clock and the event loop's timers.
class SystemVoIPClock : public VoIPClock
{
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    std::unique_ptr<OneShotTimer> makeTimer() override { return std::make_unique<QtOneShotTimer>(); }
};

} // namespace telvana
