/*
 * Announces a launcher badge by broadcasting a D-Bus signal on the given connection. The public
 * calls reduce to send(), which puts all three properties into each signal, so a new state fully
 * replaces the previous one.
 */
#include "data_providers/taskbar/launcher_entry_badge.h"

#include "app/app_logs.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

namespace telvana
{

LauncherEntryBadge::LauncherEntryBadge(QDBusConnection bus, QString appUri)
    : m_bus(std::move(bus))
    , m_appUri(std::move(appUri))
{
}

QString LauncherEntryBadge::defaultAppUri()
{
    QString name = QGuiApplication::desktopFileName();
    if (name.isEmpty())
        name = QStringLiteral("telvana");
    if (!name.endsWith(QLatin1String(".desktop")))
        name += QLatin1String(".desktop");
    return QStringLiteral("application://") + name;
}

bool LauncherEntryBadge::show(std::optional<qint64> count)
{
    if (count)
        return send(*count, true, false);
    return send(0, false, true);
}

bool LauncherEntryBadge::clear()
{
    return send(0, false, false);
}

bool LauncherEntryBadge::send(qint64 count, bool countVisible, bool urgent)
{
    if (!m_bus.isConnected()) {
        log.d("LauncherEntryBadge", QStringLiteral("send: no session bus"));
        return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), QStringLiteral("Update"));
    QVariantMap properties;
    // The explicit qint64 keeps the D-Bus type of the count a 64-bit integer.
    properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(count));
    properties.insert(QStringLiteral("count-visible"), countVisible);
    properties.insert(QStringLiteral("urgent"), urgent);
    signal << m_appUri << properties;
    // True means that the message was queued, not that a dock received it: a signal has no reply.
    return m_bus.send(signal);
}

} // namespace telvana
