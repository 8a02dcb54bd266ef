#include "services/helpers/debouncer.h"

#include "app/app_logs.h"

namespace telvana
{

Debouncer::Debouncer(int milliseconds, std::unique_ptr<OneShotTimer> timer)
    : m_milliseconds(milliseconds)
    , m_timer(std::move(timer))
{
}

void Debouncer::run(std::function<void()> action)
{
    m_timer->stop();
    // A failing action is logged here: it must not reach the event loop.
    m_timer->start(m_milliseconds, [action = std::move(action)] {
        try {
            if (action)
                action();
        } catch (const std::exception &error) {
            log.e("Debouncer", QStringLiteral("run"), error);
        } catch (...) {
            log.e("Debouncer", QStringLiteral("run"), "unknown failure");
        }
    });
}

void Debouncer::cancel()
{
    m_timer->stop();
}

} // namespace telvana
