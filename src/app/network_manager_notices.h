#pragma once

#include <QDBusConnection>
#include <QNetworkInformation>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace telvana
{

// The system's network notices, read from NetworkManager on the system bus:
// how far the network reaches (its state) and the kind of its primary
// connection. It is what Qt's own network information reads on Linux, without
// the plug-ins of every other backend that Qt loads before it picks one (the
// GLib one alone brings GIO and its threads).
class NetworkManagerNotices : public QObject
{
    Q_OBJECT
public:
    explicit NetworkManagerNotices(QDBusConnection bus, QObject *parent = nullptr);

    // Reads the current state and follows its changes. Without a bus or a
    // NetworkManager nothing is followed and no notice comes.
    void start();

    QNetworkInformation::Reachability reachability() const { return m_reachability; }
    QNetworkInformation::TransportMedium transportMedium() const { return m_transport; }

    // NetworkManager's NMState and primary connection type, as Qt reads them.
    static QNetworkInformation::Reachability reachabilityOf(uint state);
    static QNetworkInformation::TransportMedium transportOf(const QString &connectionType);

Q_SIGNALS:
    // The reachability or the transport medium changed.
    void changed();

private Q_SLOTS:
    void onPropertiesChanged(const QString &interfaceName, const QVariantMap &changed, const QStringList &invalidated);

private:
    // Takes the values found in `properties`; true when one of them changed.
    bool take(const QVariantMap &properties);

    QDBusConnection m_bus;
    QNetworkInformation::Reachability m_reachability = QNetworkInformation::Reachability::Unknown;
    QNetworkInformation::TransportMedium m_transport = QNetworkInformation::TransportMedium::Unknown;
};

} // namespace telvana
