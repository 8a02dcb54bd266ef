/*
 * Wraps the desktop window in a service whose operations log themselves and then reach the host
 * only while ready() holds, that is, once the service is initialised and a host is set. The host
 * has to be attached before initialisation, which throws without one. In the other direction, the
 * host's close and resize callbacks are turned into Qt signals.
 */
#include "app/app_window_manager.h"

#include "app/app_logs.h"
#include "app/window_host.h"

#include <cmath>
#include <stdexcept>

namespace telvana
{

namespace
{
QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

AppWindowManager::AppWindowManager(QObject *parent)
    : QObject(parent)
{
}

void AppWindowManager::setWindowHost(WindowHost *host)
{
    // The pointer is borrowed and nothing here deletes it. Passing nullptr makes ready() false, so
    // later operations do nothing.
    m_host = host;
    if (m_host) {
        m_host->setCloseRequestHandler([this] { Q_EMIT closeRequested(); });
        m_host->setResizeHandler([this] { Q_EMIT resized(); });
    }
}

bool AppWindowManager::ready() const
{
    return initialized() && m_host;
}

QCoro::Task<bool> AppWindowManager::initialization()
{
    log.d(this, QStringLiteral("initialization"));
    // A missing host is reported as an exception rather than as a false result.
    if (!m_host)
        throw std::runtime_error("AppWindowManager: no window to manage");
    m_host->setResizable(true);
    co_return true;
}

void AppWindowManager::setupWindowSize(const WindowOptions &options)
{
    log.d(this, QStringLiteral("setupWindowSize"));
    if (!ready())
        return;
    // Rounds to the nearest whole pixel, halves away from zero: a width of 799.5 becomes 800,
    // where a plain cast would give 799.
    const QSize size(static_cast<int>(std::lround(options.width)), static_cast<int>(std::lround(options.height)));
    // Full screen, maximised and minimised are left first, so that the size below is applied to a
    // normal window.
    if (m_host->isFullScreen())
        m_host->leaveFullScreen();
    if (m_host->isMaximized())
        m_host->unmaximize();
    if (m_host->isMinimized())
        m_host->restore();
    m_host->setSize(size);
    m_host->setMinimumSize(WindowOptions::minimumSize());
    m_host->setMaximumSize(WindowOptions::maximumSize());
    m_host->setAlwaysOnTop(options.alwaysOnTop);
    m_host->setTitle(WindowOptions::title());
    m_host->show();
    m_host->focus();
}

void AppWindowManager::show()
{
    log.d(this, QStringLiteral("show"));
    if (!ready())
        return;
    // A minimised window stays in the taskbar on a plain show: an incoming
    // call or a click on a notification must bring it back in view.
    if (m_host->isMinimized())
        m_host->restore();
    m_host->show();
}

std::optional<QSize> AppWindowManager::getSize()
{
    log.d(this, QStringLiteral("getSize"));
    // An empty result tells the caller that there is no window to measure, which a zero size would
    // not.
    if (!ready())
        return std::nullopt;
    return m_host->size();
}

void AppWindowManager::close()
{
    log.d(this, QStringLiteral("close"));
    if (ready())
        m_host->close();
}

void AppWindowManager::setPreventClose(bool isPreventClose)
{
    log.d(this, QStringLiteral("setPreventClose: isPreventClose:") + flagText(isPreventClose));
    if (ready())
        m_host->setPreventClose(isPreventClose);
}

void AppWindowManager::setAlwaysOnTop(bool isAlwaysOnTop)
{
    log.d(this, QStringLiteral("setAlwaysOnTop: isAlwaysOnTop:") + flagText(isAlwaysOnTop));
    if (ready())
        m_host->setAlwaysOnTop(isAlwaysOnTop);
}

AppWindowManager &appWindowManager()
{
    static AppWindowManager instance;
    return instance;
}

} // namespace telvana
