// The system's network notices read from a NetworkManager on a bus of the
// test's own: the starting values, the changes that make a notice, the ones
// that do not, and a bus without NetworkManager.

#include "app/network_manager_notices.h"
#include "support/private_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace telvana;
using Reachability = QNetworkInformation::Reachability;
using Transport = QNetworkInformation::TransportMedium;

namespace
{

// Turns the event loop in slices of at most 20 ms until done() holds or ms have passed. The
// client's D-Bus replies and signals are delivered through this loop, so a plain sleep would keep
// them from arriving.
template <typename F> bool runUntil(F done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met in the last slice before the deadline still counts as
    // success.
    return done();
}

using telvana::test::PrivateBus;

// NetworkManager's object with the two properties read.
class FakeNetworkManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)
    Q_PROPERTY(QString PrimaryConnectionType READ primaryConnectionType)
public:
    // QDBusConnection is a handle, so the copy speaks through the same connection that owns the
    // service name in the test.
    explicit FakeNetworkManager(QDBusConnection bus)
        : m_bus(bus)
    {
    }
    uint state() const { return m_state; }
    QString primaryConnectionType() const { return m_type; }

    // Changes the values and tells the bus, as NetworkManager does.
    void change(const QVariantMap &changed)
    {
        // The members change before the signal goes out, so a read made in answer to it agrees
        // with it. A key left out of the map keeps its member, and one such as Metered is passed
        // on without being stored.
        if (changed.contains(QStringLiteral("State")))
            m_state = changed.value(QStringLiteral("State")).toUInt();
        if (changed.contains(QStringLiteral("PrimaryConnectionType")))
            m_type = changed.value(QStringLiteral("PrimaryConnectionType")).toString();
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/NetworkManager"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        // Interface, new values, then the names of properties sent without a value, here an empty
        // list. Qt does not emit this signal for exported properties, so it is built by hand.
        signal << QStringLiteral("org.freedesktop.NetworkManager") << changed << QStringList();
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    // The test of the starting values expects these two defaults to be read as Online and
    // Ethernet.
    uint m_state = 70; // connected, global
    QString m_type = QStringLiteral("802-3-ethernet");
};

} // namespace

// Calls the two mappings directly, with no bus.
TEST(NetworkManagerNotices, StatesAndConnectionTypesReadAsQtReadsThem)
{
    // 20 and 30 give the same reachability, which the next test uses for a state change that must
    // stay silent. 99 has no meaning of its own and must fall back to Unknown.
    const QList<QPair<uint, Reachability>> states
        = { { 0, Reachability::Unknown }, { 10, Reachability::Unknown }, { 20, Reachability::Disconnected },
              { 30, Reachability::Disconnected }, { 40, Reachability::Unknown }, { 50, Reachability::Local },
              { 60, Reachability::Site }, { 70, Reachability::Online }, { 99, Reachability::Unknown } };
    for (const auto &[state, expected] : states)
        EXPECT_EQ(NetworkManagerNotices::reachabilityOf(state), expected) << state;
    // Several types may share a medium, as gsm and cdma do, and an unlisted one such as vpn reads
    // as Unknown.
    const QList<QPair<QString, Transport>> types = { { "802-3-ethernet", Transport::Ethernet },
        { "802-11-wireless", Transport::WiFi }, { "bluetooth", Transport::Bluetooth }, { "gsm", Transport::Cellular },
        { "cdma", Transport::Cellular }, { "vpn", Transport::Unknown }, { "", Transport::Unknown } };
    for (const auto &[type, expected] : types)
        EXPECT_EQ(NetworkManagerNotices::transportOf(type), expected) << type.toStdString();
}

TEST(NetworkManagerNotices, StartsFromTheCurrentValuesAndTellsTheirChanges)
{
    // Declared first and so destroyed last, after the manager and the notices that use it.
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection service = bus.connect(QStringLiteral("nm-service"));
    ASSERT_TRUE(service.isConnected());
    FakeNetworkManager manager(service);
    // The object is exported before the name is claimed, so a client that sees the name also finds
    // the properties.
    ASSERT_TRUE(service.registerObject(
        QStringLiteral("/org/freedesktop/NetworkManager"), &manager, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.NetworkManager")));

    // A second connection under its own name, so the reads really cross the bus. Both ends live in
    // this thread and are served by the loop in runUntil.
    NetworkManagerNotices notices(bus.connect(QStringLiteral("nm-client")));
    // Attached before start(), so a notice made while the first values are read would be counted.
    QSignalSpy changed(&notices, &NetworkManagerNotices::changed);
    notices.start();
    // The current values are the starting point, not a notice.
    ASSERT_TRUE(runUntil([&] { return notices.reachability() == Reachability::Online; }));
    // Checked without a further wait: the medium has to be in place by the time the reachability
    // is.
    EXPECT_EQ(notices.transportMedium(), Transport::Ethernet);
    EXPECT_EQ(changed.count(), 0);

    manager.change({ { QStringLiteral("State"), uint(20) } });
    ASSERT_TRUE(runUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(notices.reachability(), Reachability::Disconnected);
    // The map held only State, so the medium must keep its earlier value.
    EXPECT_EQ(notices.transportMedium(), Transport::Ethernet);

    // Properties that change neither value make no notice.
    manager.change({ { QStringLiteral("Metered"), uint(4) } });
    // 20 becomes 30, but both read as Disconnected, so nothing has changed for a listener.
    manager.change({ { QStringLiteral("State"), uint(30) } });
    // Two values in one signal must make one notice.
    manager.change(
        { { QStringLiteral("State"), uint(70) }, { QStringLiteral("PrimaryConnectionType"), "802-11-wireless" } });
    // The bus keeps one sender's messages in order, so the two silent changes are handled before
    // this one. Had either made a notice, the count would reach 2 too early and the checks below
    // would fail.
    ASSERT_TRUE(runUntil([&] { return changed.count() == 2; }));
    EXPECT_EQ(notices.reachability(), Reachability::Online);
    EXPECT_EQ(notices.transportMedium(), Transport::WiFi);
    // Drains what is still queued, so a surplus notice waiting there would show in the count.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(changed.count(), 2);
}

TEST(NetworkManagerNotices, WithoutNetworkManagerOrBusNothingIsTold)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    // The bus works here, but nobody owns NetworkManager's name.
    NetworkManagerNotices absent(bus.connect(QStringLiteral("nm-absent")));
    QSignalSpy changed(&absent, &NetworkManagerNotices::changed);
    absent.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(absent.reachability(), Reachability::Unknown);

    // The address leads nowhere, so this connection is unconnected from the start and start() has
    // to cope with it.
    NetworkManagerNotices noBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), "nm-none"));
    noBus.start();
    EXPECT_EQ(noBus.reachability(), Reachability::Unknown);
}

#include "network_manager_notices_test.moc"
