/*
 * Carries SIP over a WebSocket, one SIP message in each text or binary message. open() builds a
 * new socket that verifies its TLS peer and asks for the sip subprotocol; the connection counts as
 * open only once the server has accepted that. From then on the ping timer runs, and a missing
 * pong aborts the socket. The socket's disconnected signal leads to onDisconnected, which stops
 * both timers and reports the reason.
 */
#include "sip/websocket_sip_transport.h"

#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QUrl>
#include <QWebSocketHandshakeOptions>

namespace telvana::sip
{

WebSocketSipTransport::WebSocketSipTransport(const UaSettings &settings, QObject *parent)
    : SipTransport(parent)
    , m_settings(settings)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The Via host is 12 random characters under .invalid, a domain that never resolves, as RFC
    // 7118 does for clients that cannot tell their own address. bounded(36) gives 0 to 35, which
    // leaves out the string's closing zero.
    for (int i = 0; i < 12; ++i)
        m_viaHost += alphabet[QRandomGenerator::global()->bounded(36)];
    m_viaHost += ".invalid";
    m_pingTimer.setInterval(m_settings.keepAliveIntervalMs);
    m_pongTimer.setSingleShot(true);
    m_pongTimer.setInterval(m_settings.keepAliveTimeoutMs);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] {
        if (m_socket && m_open) {
            m_socket->ping();
            // A running timer is left alone, so a further ping does not push the deadline back: it
            // counts from the first ping still without a pong.
            if (!m_pongTimer.isActive())
                m_pongTimer.start();
        }
    });
    connect(&m_pongTimer, &QTimer::timeout, this, [this] {
        // No pong: the connection is dead even if TCP has not noticed yet.
        if (m_socket && m_open)
            m_socket->abort();
    });
}

WebSocketSipTransport::~WebSocketSipTransport()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void WebSocketSipTransport::createSocket()
{
    if (m_socket) {
        // Cut off first, so aborting the old socket cannot reach onDisconnected and be reported as
        // the end of the new connection.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A SIP message is small; a server that sends megabytes is broken or hostile.
    m_socket->setMaxAllowedIncomingMessageSize(1024 * 1024);
    m_socket->setMaxAllowedIncomingFrameSize(1024 * 1024);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_settings.extraCaCertificates.isEmpty()) {
        // The extra certificates are added to the default ones, so servers with a publicly issued
        // certificate still verify.
        auto cas = ssl.caCertificates();
        cas += m_settings.extraCaCertificates;
        ssl.setCaCertificates(cas);
    }
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(ssl);
    connect(m_socket, &QWebSocket::connected, this, [this] {
        if (m_socket->subprotocol() != QLatin1String("sip")) {
            Q_EMIT protocolError(QStringLiteral("server did not accept the \"sip\" subprotocol"));
            m_socket->abort();
            return;
        }
        m_open = true;
        m_pingTimer.start();
        Q_EMIT connected();
    });
    connect(m_socket, &QWebSocket::disconnected, this, &WebSocketSipTransport::onDisconnected);
    connect(m_socket, &QWebSocket::textMessageReceived, this,
        [this](const QString &text) { Q_EMIT messageReceived(text.toUtf8()); });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this,
        [this](const QByteArray &data) { Q_EMIT messageReceived(data); });
    connect(m_socket, &QWebSocket::pong, this, [this] { m_pongTimer.stop(); });
}

void WebSocketSipTransport::open()
{
    m_closingByLocal = false;
    m_open = false;
    createSocket();
    Q_EMIT connecting();
    QNetworkRequest request { QUrl(m_settings.webSocketUrl) };
    for (const auto &[name, value] : m_settings.webSocketExtraHeaders)
        request.setRawHeader(name, value);
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({ QStringLiteral("sip") });
    m_socket->open(request, options);
}

void WebSocketSipTransport::close()
{
    m_closingByLocal = true;
    m_pingTimer.stop();
    m_pongTimer.stop();
    if (!m_socket)
        return;
    // A socket that is already unconnected gives no further signal, so the end is reported here,
    // and only if the connection had been open.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        const bool wasOpen = m_open;
        m_open = false;
        if (wasOpen)
            Q_EMIT disconnected(true, closeByLocalReason);
        return;
    }
    m_socket->close(QWebSocketProtocol::CloseCodeNormal, closeByLocalReason);
}

void WebSocketSipTransport::onDisconnected()
{
    m_pingTimer.stop();
    m_pongTimer.stop();
    m_open = false;
    // After close() the local reason wins over any error text of the socket.
    const QString reason = m_closingByLocal
        ? closeByLocalReason
        : (m_socket && !m_socket->errorString().isEmpty() ? m_socket->errorString()
                                                          : QStringLiteral("connection closed"));
    Q_EMIT disconnected(m_closingByLocal, reason);
}

bool WebSocketSipTransport::isConnected() const
{
    return m_socket && m_open;
}

bool WebSocketSipTransport::send(const QByteArray &message)
{
    if (!isConnected())
        return false;
    // Text frames must be UTF-8 (RFC 7118 5.2); anything else goes as binary.
    const QString text = QString::fromUtf8(message);
    // The round trip is the test: a byte such as 0xFF decodes to U+FFFD and comes back as three
    // bytes, so the two differ and the message goes out as binary.
    if (text.toUtf8() == message)
        return m_socket->sendTextMessage(text) >= 0;
    return m_socket->sendBinaryMessage(message) >= 0;
}

QByteArray WebSocketSipTransport::viaTransport() const
{
    return m_settings.webSocketUrl.startsWith(QLatin1String("wss"), Qt::CaseInsensitive) ? "WSS" : "WS";
}

} // namespace telvana::sip
