/*
 * Runs the asynchronous start-up at most once at a time, guarded by two flags.
 */
#include "app/app.h"

#include "app/app_logs.h"

#include <QSysInfo>

namespace telvana
{

QString App::runningPlatformName()
{
    return QSysInfo::kernelType();
}

QCoro::Task<> App::ensureInitialized()
{
    if (!isPlatformCompliant()) {
        log.w(this,
            QStringLiteral("ensureInitialized: is not current platform (") + runningPlatformName()
                + QStringLiteral(") compliant"));
        co_return;
    }
    if (m_initialized || m_initializing)
        co_return;
    // Set before the co_await, so a call arriving during the suspension returns at once, without
    // waiting for the result.
    m_initializing = true;
    bool result = false;
    try {
        result = co_await initialization();
    } catch (...) {
        // Both flags are cleared before rethrowing, so a later call can try again.
        m_initializing = false;
        m_initialized = false;
        throw;
    }
    m_initialized = result;
    m_initializing = false;
}

QCoro::Task<> App::dispose()
{
    m_initialized = false;
    co_return;
}

} // namespace telvana
