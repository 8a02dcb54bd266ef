/*
 * Turns the ports.env file in the build tree into loopback addresses for tests: the reader parses
 * two ports and the struct builds http and ws URLs from them. A file that cannot be opened, or a
 * port that is absent or zero, gives nullopt, so callers check the result before they dereference
 * it.
 */
#pragma once

// The ports of the simulator that the CTest fixture "simulator" started
// (tests that use it declare FIXTURES_REQUIRED simulator RESOURCE_LOCK simulator).

#include <QFile>
#include <QString>
#include <QUrl>
#include <optional>

namespace telvana::test
{

struct SimulatorPorts {
    quint16 http = 0;
    quint16 ws = 0;

    QUrl httpUrl(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(http).arg(path));
    }
    QUrl wsUrl(const QString &path) const { return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(ws).arg(path)); }
};

inline QString simulatorPortsFile()
{
    return QStringLiteral(TELVANA_BINARY_DIR) + QStringLiteral("/simulator/ports.env");
}

inline std::optional<SimulatorPorts> readSimulatorPorts()
{
    QFile file(simulatorPortsFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    SimulatorPorts ports;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // For "http=8080", mid(5) leaves "8080". Text that is not a number becomes 0, which the
        // check after the loop rejects.
        if (line.startsWith("http="))
            ports.http = static_cast<quint16>(line.mid(5).toUInt());
        else if (line.startsWith("ws="))
            ports.ws = static_cast<quint16>(line.mid(3).toUInt());
    }
    if (ports.http == 0 || ports.ws == 0)
        return std::nullopt;
    return ports;
}

} // namespace telvana::test
