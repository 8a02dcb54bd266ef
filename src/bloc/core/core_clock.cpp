/*
 * Runs CoreClock on real time; a wait suspends only the calling coroutine, so the event loop keeps
 * running meanwhile.
 */
#include "bloc/core/core_clock.h"

#include <QCoroTimer>

namespace telvana
{

QDateTime SystemCoreClock::now() const
{
    return QDateTime::currentDateTime();
}

std::unique_ptr<OneShotTimer> SystemCoreClock::makeTimer()
{
    return std::make_unique<QtOneShotTimer>();
}

QCoro::Task<> SystemCoreClock::wait(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

} // namespace telvana
