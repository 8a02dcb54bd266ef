#include "data_providers/events/events_web_socket_channel.h"

#include "app/app_logs.h"

#include <QNetworkRequest>
#include <QUrl>
#include <QWebSocket>

#include <stdexcept>

namespace telvana {

EventsWebSocketChannel::EventsWebSocketChannel(QString baseAddress, QString host, MessageHandler handler,
                                               EventsReconnectPolicy policy, QObject *parent)
    : QObject(parent)
    , m_baseAddress(std::move(baseAddress))
    , m_host(std::move(host))
    , m_handler(std::move(handler))
    , m_policy(std::move(policy))
{
    m_ping.setInterval(pingIntervalMs);
    QObject::connect(&m_ping, &QTimer::timeout, this, [this] {
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->ping();
    });
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, this, [this] { reconnect(); });
    m_stable.setSingleShot(true);
    QObject::connect(&m_stable, &QTimer::timeout, this, [this] { m_failures = 0; });
}

EventsWebSocketChannel::~EventsWebSocketChannel()
{
    m_disposed = true;
    dropSocket();
}

QString EventsWebSocketChannel::logText(const QString &text) const
{
    return QStringLiteral("[%1]:%2").arg(m_baseAddress, text);
}

QList<QPair<QByteArray, QByteArray>> EventsWebSocketChannel::handshakeHeaders() const
{
    return {{"Connection", "upgrade"},
            {"Upgrade", "websocket"},
            {"Host", m_host.toUtf8()},
            {"Content-Length", "0"}};
}

void EventsWebSocketChannel::setup(const QString &id)
{
    m_id = id;
    log.d(this, logText(QStringLiteral("setup: id:") + id));
}

QCoro::Task<> EventsWebSocketChannel::connect()
{
    log.d(this, logText(QStringLiteral("connect")));
    if (!m_id)
        throw std::runtime_error("EventsWebSocketChannel:connect Setup must be call first to provide id");
    const QString address = m_baseAddress + *m_id;
    log.d(this, logText(QStringLiteral("connect: try connect to uri:") + address));
    if (m_connected) {
        log.d(this, logText(QStringLiteral("connect: is already connected")));
        co_return;
    }
    m_retry.stop();
    if (m_socket)
        dropSocket();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("ws") && url.scheme() != QLatin1String("wss"))) {
        log.e(this, logText(QStringLiteral("connect")), QStringLiteral("invalid address: ") + address);
        m_connected = false;
        m_disposed = true;
        co_return;
    }
    openSocket(address);
    m_connected = true;
    m_disposed = false;
}

void EventsWebSocketChannel::openSocket(const QString &address)
{
    ++m_attempts;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &message) {
        if (socket != m_socket)
            return;
        try {
            if (m_handler)
                m_handler(message);
        } catch (const std::exception &error) {
            log.e(this, logText(QStringLiteral("_channel:stream:listen:onData")), error);
        } catch (...) {
            log.e(this, logText(QStringLiteral("_channel:stream:listen:onData")), "unknown failure");
        }
    });
    QObject::connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket != m_socket)
            return;
        m_stable.start(static_cast<int>(m_policy.stableAfter.count()));
        Q_EMIT opened();
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        onStreamEnded(socket, true, socket->errorString());
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { onStreamEnded(socket, false, {}); });
    QNetworkRequest request{QUrl(address)};
    for (const auto &[name, value] : handshakeHeaders()) {
        // The WebSocket handshake writes its own Host, Upgrade and Connection lines.
        if (name == "Content-Length")
            request.setRawHeader(name, value);
    }
    socket->open(request);
    m_ping.start();
}

void EventsWebSocketChannel::dropSocket()
{
    m_ping.stop();
    m_stable.stop();
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void EventsWebSocketChannel::onStreamEnded(QWebSocket *socket, bool isError, const QString &reason)
{
    // The subscription ends at the first error: a later end of the same socket is not seen.
    if (socket != m_socket)
        return;
    m_socket = nullptr;
    m_ping.stop();
    socket->disconnect(this);
    socket->deleteLater();
    if (isError)
        log.w(this, logText(QStringLiteral("_channel:stream:listen:onError")), reason);
    else
        log.d(this, logText(QStringLiteral("_channel:stream:listen:onDone")));
    if (m_disposed)
        return;
    m_connected = false;
    if (m_stable.isActive())
        m_stable.stop(); // it did not stay up: this counts as a failure in a row
    ++m_failures;
    const auto delay = m_policy.delayFor(m_failures);
    if (delay.count() <= 0)
        reconnect();
    else
        m_retry.start(static_cast<int>(delay.count()));
}

void EventsWebSocketChannel::reconnect()
{
    if (m_disposed || m_connected)
        return;
    auto task = [](EventsWebSocketChannel *self) -> QCoro::Task<> {
        try {
            co_await self->connect();
        } catch (const std::exception &error) {
            log.e(self, self->logText(QStringLiteral("connect")), error);
        }
    };
    task(this); // runs to its end synchronously: connect() awaits nothing
}

QCoro::Task<> EventsWebSocketChannel::dispose(bool needReset)
{
    log.d(this, logText(QStringLiteral("dispose: needReset:%1").arg(needReset ? QStringLiteral("true") : QStringLiteral("false"))));
    if (needReset)
        m_id.reset();
    if (m_disposed)
        co_return;
    m_connected = false;
    m_disposed = true;
    m_retry.stop();
    if (m_socket) {
        QWebSocket *socket = m_socket;
        m_socket = nullptr;
        m_ping.stop();
        m_stable.stop();
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    co_return;
}

} // namespace telvana
