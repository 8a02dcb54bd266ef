#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace telvana::test
{

// A session bus of the test's own: what the test's services and the code under
// test say there meets nobody else's (other tests running beside it share the
// run's session bus, and the system bus is not a test's to use).
class PrivateBus
{
public:
    PrivateBus()
    {
        daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString &name : names)
            QDBusConnection::disconnectFromBus(name);
        daemon.kill();
        daemon.waitForFinished(5000);
    }
    // Connection names are the process's: each bus's own are told apart by its address.
    QDBusConnection connect(const QString &name)
    {
        names.append(name + QLatin1Char('@') + address);
        return QDBusConnection::connectToBus(address, names.last());
    }

    QProcess daemon;
    QString address;
    QStringList names;
};

} // namespace telvana::test
