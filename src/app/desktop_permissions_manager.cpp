/*
 * Answers which permissions the application effectively has by probing the system, since request()
 * has nothing to ask the user and only runs check() again. The probes come in through the
 * constructor, and systemProbes() supplies the real ones. The microphone probe depends in turn on
 * a process-wide check that setCaptureCheck() has to install first.
 */
#include "app/desktop_permissions_manager.h"

#include "app/app_logs.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace telvana
{

DesktopPermissionsManager::Probes DesktopPermissionsManager::systemProbes()
{
    return { &DesktopPermissionsManager::captureDeviceOpens, &DesktopPermissionsManager::notificationServerAnswers };
}

DesktopPermissionsManager::DesktopPermissionsManager(Probes probes)
    : m_probes(std::move(probes))
{
}

QCoro::Task<bool> DesktopPermissionsManager::initialization()
{
    co_return true;
}

namespace
{
std::function<QCoro::Task<bool>()> &captureCheck()
{
    // Shared by the whole process, because the probe that reads it is static and has no instance
    // to ask.
    static std::function<QCoro::Task<bool>()> check;
    return check;
}
} // namespace

void DesktopPermissionsManager::setCaptureCheck(std::function<QCoro::Task<bool>()> check)
{
    captureCheck() = std::move(check);
}

QCoro::Task<bool> DesktopPermissionsManager::captureDeviceOpens()
{
    // A copy is taken so that the function stays alive across the co_await, even if
    // setCaptureCheck() replaces the stored one meanwhile.
    const std::function<QCoro::Task<bool>()> check = captureCheck();
    // Without an installed check the microphone counts as not available, and a warning is logged.
    if (!check) {
        log.w(QStringLiteral("DesktopPermissionsManager"), QStringLiteral("captureDeviceOpens: no capture check"));
        co_return false;
    }
    co_return co_await check();
}

bool DesktopPermissionsManager::notificationServerAnswers()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply
        = bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
    // A failed D-Bus call gives an invalid reply and counts as no notification server.
    return reply.isValid() && reply.value();
}

QCoro::Task<AppPermissions> DesktopPermissionsManager::check()
{
    AppPermissions permissions;
    // A probe that was not supplied is skipped: the microphone keeps its default value, and
    // notification becomes false.
    if (m_probes.microphone)
        permissions.microphone = co_await m_probes.microphone();
    permissions.notification = m_probes.notifications && m_probes.notifications();
    // Set without a probe, so it is true in every result.
    permissions.phone = true;
    log.d(this,
        QStringLiteral("check: microphone:")
            + (permissions.microphone ? QStringLiteral("true") : QStringLiteral("false"))
            + QStringLiteral(" notification:")
            + (permissions.notification ? QStringLiteral("true") : QStringLiteral("false")));
    co_return permissions;
}

QCoro::Task<std::optional<AppPermissions>> DesktopPermissionsManager::request()
{
    log.d(this, QStringLiteral("request: nothing to ask on the desktop, reading again"));
    const AppPermissions permissions = co_await check();
    co_return permissions;
}

QCoro::Task<> DesktopPermissionsManager::requestForDebug()
{
    log.d(this, QStringLiteral("requestForDebug"));
    co_return;
}

} // namespace telvana
