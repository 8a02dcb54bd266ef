#include "app/single_instance.h"

#include "app/app_logs.h"
#include "app/deep_link_source.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace telvana {

namespace {
constexpr int kHandOverTimeoutMs = 2000;
}

SingleInstance::SingleInstance(DeepLinkSource *links, QObject *parent, const QString &serverName)
    : QObject(parent)
    , m_links(links)
    , m_serverName(serverName.isEmpty() ? defaultServerName() : serverName)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    return QStringLiteral("telvana-links-%1").arg(::getuid());
}

SingleInstance::Role SingleInstance::claim(const QStringList &links)
{
    if (handOver(links))
        return Role::Secondary;

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // Nobody answered above: the socket file is a leftover of a crashed instance.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName)) {
            log.e(this, QStringLiteral("claim: cannot listen for links"), LogError(m_server->errorString()));
            for (const QString &link : links)
                m_links->push(link);
            return Role::Failed;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    for (const QString &link : links)
        m_links->push(link);
    return Role::Primary;
}

bool SingleInstance::handOver(const QStringList &links)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kHandOverTimeoutMs))
        return false;
    for (const QString &link : links) {
        socket.write(link.toUtf8().left(maxLinkBytes));
        socket.write("\n");
    }
    socket.flush();
    socket.waitForBytesWritten(kHandOverTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kHandOverTimeoutMs);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(maxLinkBytes + 2).trimmed();
                if (!line.isEmpty())
                    m_links->push(QString::fromUtf8(line));
            }
            if (socket->bytesAvailable() > maxLinkBytes) {
                log.w(this, QStringLiteral("acceptConnections: link too long, connection dropped"));
                socket->abort();
            }
        });
    }
}

} // namespace telvana
