#include "app/desktop_permissions_manager.h"

#include "app/app_logs.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QMediaDevices>

namespace telvana {

DesktopPermissionsManager::Probes DesktopPermissionsManager::systemProbes()
{
    return {&DesktopPermissionsManager::captureDeviceOpens, &DesktopPermissionsManager::notificationServerAnswers};
}

DesktopPermissionsManager::DesktopPermissionsManager(Probes probes) : m_probes(std::move(probes)) {}

QCoro::Task<bool> DesktopPermissionsManager::initialization()
{
    co_return true;
}

bool DesktopPermissionsManager::captureDeviceOpens()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    QAudioSource source(device, device.preferredFormat());
    QIODevice *stream = source.start();
    const bool opened = stream != nullptr && source.error() == QAudio::NoError;
    source.stop();
    return opened;
}

bool DesktopPermissionsManager::notificationServerAnswers()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
    return reply.isValid() && reply.value();
}

QCoro::Task<AppPermissions> DesktopPermissionsManager::check()
{
    AppPermissions permissions;
    permissions.microphone = m_probes.microphone && m_probes.microphone();
    permissions.notification = m_probes.notifications && m_probes.notifications();
    permissions.phone = true;
    log.d(this, QStringLiteral("check: microphone:") + (permissions.microphone ? QStringLiteral("true") : QStringLiteral("false")) +
                    QStringLiteral(" notification:") + (permissions.notification ? QStringLiteral("true") : QStringLiteral("false")));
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
