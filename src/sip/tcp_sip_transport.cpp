/*
 * Carries SIP over a TCP socket: open() makes a new socket and resets the framer, incoming bytes
 * pass through the framer and leave as whole messages, and send() writes only while m_open is set.
 * m_open follows the socket's connected and disconnected signals, and m_closingByLocal decides
 * whether the end is reported as our own.
 */
#include "sip/tcp_sip_transport.h"

namespace telvana::sip
{

TcpSipTransport::TcpSipTransport(const UaSettings &settings, QObject *parent)
    : SipTransport(parent)
    , m_settings(settings)
{
}

TcpSipTransport::~TcpSipTransport()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void TcpSipTransport::createSocket()
{
    // The signals are cut before the abort, so the old socket's end is not reported as the loss of
    // the new connection.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_framer.reset();
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_open = true;
        Q_EMIT connected();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        const bool wasOpen = m_open;
        m_open = false;
        Q_UNUSED(wasOpen)
        Q_EMIT disconnected(
            m_closingByLocal, m_closingByLocal ? closeByLocalReason : QStringLiteral("connection closed"));
    });
    // A failed connection attempt brings no disconnected signal from the socket, so it is reported
    // here; the end of an open connection is left to the handler above.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!m_open && m_socket->state() == QAbstractSocket::UnconnectedState)
            Q_EMIT disconnected(m_closingByLocal, m_socket->errorString());
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        // After a framing error the borders between messages are lost, so the connection is
        // dropped and nothing more from this read is delivered.
        if (!m_framer.feed(m_socket->readAll())) {
            Q_EMIT protocolError(m_framer.error());
            m_socket->abort();
            return;
        }
        for (const QByteArray &message : m_framer.takeMessages())
            Q_EMIT messageReceived(message);
    });
}

void TcpSipTransport::open()
{
    m_closingByLocal = false;
    m_open = false;
    createSocket();
    Q_EMIT connecting();
    m_socket->connectToHost(m_settings.tcpHost, m_settings.tcpPort);
}

void TcpSipTransport::close()
{
    m_closingByLocal = true;
    if (!m_socket)
        return;
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        if (m_open) {
            m_open = false;
            Q_EMIT disconnected(true, closeByLocalReason);
        }
        return;
    }
    m_socket->disconnectFromHost();
}

bool TcpSipTransport::isConnected() const
{
    return m_socket && m_open;
}

bool TcpSipTransport::send(const QByteArray &message)
{
    if (!isConnected())
        return false;
    return m_socket->write(message) == message.size();
}

QByteArray TcpSipTransport::localHostPort() const
{
    if (!m_socket)
        return "127.0.0.1";
    return m_socket->localAddress().toString().toUtf8() + ':' + QByteArray::number(m_socket->localPort());
}

} // namespace telvana::sip
