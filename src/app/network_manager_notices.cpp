/*
 * Follows NetworkManager over D-Bus by subscribing to its property changes and then asking for all
 * current values. Both answers go through one merge step, which maps them to Qt's enums and stores
 * them. Only a change notice can emit the signal; the first reply updates the stored values
 * silently. Both arrive asynchronously, so until the first one the getters return Unknown.
 */
#include "app/network_manager_notices.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace telvana
{

namespace
{
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

NetworkManagerNotices::NetworkManagerNotices(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

void NetworkManagerNotices::start()
{
    if (!m_bus.isConnected())
        return;
    // Subscribed before the values are requested, so a change in between is not lost. The slot is
    // looked up by its text at run time, so this signature must match the declared slot.
    m_bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
        SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage getAll = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("GetAll"));
    getAll << kInterface;
    // The first values only set the starting point: notices are changes.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(getAll), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QVariantMap> reply = *call;
        // An error, such as no NetworkManager on the bus, leaves the stored values as they were.
        if (!reply.isError())
            take(reply.value());
        // Without this, the finished watcher would stay until its parent is destroyed.
        call->deleteLater();
    });
}

void NetworkManagerNotices::onPropertiesChanged(
    const QString &interfaceName, const QVariantMap &changed, const QStringList &)
{
    // The same D-Bus signal reports properties of any interface at this path, so others are
    // dropped before they can touch the stored values.
    if (interfaceName == kInterface && take(changed))
        Q_EMIT this->changed();
}

bool NetworkManagerNotices::take(const QVariantMap &properties)
{
    // A change notice may carry just some properties, and a missing one keeps its stored value.
    // With WiFi stored, a notice holding only State 70 gives Online and leaves WiFi in place.
    const auto reachability = properties.contains(QStringLiteral("State"))
        ? reachabilityOf(properties.value(QStringLiteral("State")).toUInt())
        : m_reachability;
    const auto transport = properties.contains(QStringLiteral("PrimaryConnectionType"))
        ? transportOf(properties.value(QStringLiteral("PrimaryConnectionType")).toString())
        : m_transport;
    // The mapped values are compared, not the raw ones: going from state 30 to 20 stays
    // Disconnected and brings no notice.
    const bool differs = reachability != m_reachability || transport != m_transport;
    m_reachability = reachability;
    m_transport = transport;
    return differs;
}

QNetworkInformation::Reachability NetworkManagerNotices::reachabilityOf(uint state)
{
    switch (state) {
    case 20: // disconnected
    case 30: // disconnecting: no point in starting new connections
        return QNetworkInformation::Reachability::Disconnected;
    case 50: // connected, local only
        return QNetworkInformation::Reachability::Local;
    case 60: // connected, site only
        return QNetworkInformation::Reachability::Site;
    case 70: // connected, global
        return QNetworkInformation::Reachability::Online;
    default: // unknown, asleep, connecting
        return QNetworkInformation::Reachability::Unknown;
    }
}

QNetworkInformation::TransportMedium NetworkManagerNotices::transportOf(const QString &connectionType)
{
    if (connectionType == QLatin1String("802-3-ethernet"))
        return QNetworkInformation::TransportMedium::Ethernet;
    if (connectionType == QLatin1String("802-11-wireless"))
        return QNetworkInformation::TransportMedium::WiFi;
    if (connectionType == QLatin1String("bluetooth"))
        return QNetworkInformation::TransportMedium::Bluetooth;
    if (connectionType == QLatin1String("gsm") || connectionType == QLatin1String("cdma"))
        return QNetworkInformation::TransportMedium::Cellular;
    // Other connection types, and an empty text, end up here.
    return QNetworkInformation::TransportMedium::Unknown;
}

} // namespace telvana
