/*
 * Keeps one action for a single-shot QTimer; a new start replaces the action and restarts the
 * delay, and a stop drops it.
 */
#include "services/helpers/one_shot_timer.h"

namespace telvana
{

QtOneShotTimer::QtOneShotTimer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Moved out before the call, so the action may itself call start() or stop() without
        // destroying the function that is running.
        auto action = std::move(m_action);
        m_action = nullptr;
        if (action)
            action();
    });
}

void QtOneShotTimer::start(int milliseconds, std::function<void()> action)
{
    m_action = std::move(action);
    m_timer.start(milliseconds);
}

void QtOneShotTimer::stop()
{
    m_timer.stop();
    m_action = nullptr;
}

} // namespace telvana
