/*
 * Keeps one receiving WebSocket open and passes its text messages on in small batches. Socket
 * signals put messages into an inbox through receive(), and handleSlice() drains it from posted
 * calls. Errors, ends and overloads of the stream meet in afterStreamEnded(), which reopens at
 * once or through the retry timer. Slots compare the socket they captured with m_socket, so
 * clearing that pointer is what retires a connection. An id has to come from setup() before
 * connect(), and dispose() stops the cycle until the next connect().
 */
#include "data_providers/events/events_web_socket_channel.h"

#include "app/app_logs.h"

#include <QNetworkRequest>
#include <QUrl>
#include <QWebSocket>
#include <stdexcept>

namespace telvana
{

EventsWebSocketChannel::EventsWebSocketChannel(
    QString baseAddress, QString host, MessageHandler handler, EventsReconnectPolicy policy, QObject *parent)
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
    // Only a connection that outlives stableAfter clears the count. Clearing it at the handshake
    // would let a server that accepts and then drops each connection be retried without any wait.
    QObject::connect(&m_stable, &QTimer::timeout, this, [this] { m_failures = 0; });
    setClock({});
}

void EventsWebSocketChannel::setClock(Clock clock)
{
    // An empty clock selects the steady clock, so m_clock is callable whenever handleSlice() runs.
    if (!clock) {
        clock = [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    m_clock = std::move(clock);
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
    return { { "Connection", "upgrade" }, { "Upgrade", "websocket" }, { "Host", m_host.toUtf8() },
        { "Content-Length", "0" } };
}

void EventsWebSocketChannel::setup(const QString &id)
{
    // This only stores the id: an open connection keeps its address, and connect() returns early
    // while connected, so a new id takes effect at the next opening.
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
        // Retrying cannot mend a bad address, so the channel counts as disposed and reconnect()
        // does nothing. A later connect() still tries, as it does not look at m_disposed.
        m_disposed = true;
        co_return;
    }
    openSocket(address);
    // True from the start of the opening, not from the handshake, so a second connect() in between
    // does nothing. A failed handshake clears it in afterStreamEnded().
    m_connected = true;
    m_disposed = false;
}

void EventsWebSocketChannel::openSocket(const QString &address)
{
    ++m_attempts;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    socket->setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(maxFrameBytes));
    // One pass of the event loop takes at most this much off the network, so
    // that a long backlog is parsed over many passes (a full buffer of small
    // messages costs tens of milliseconds). The largest frame allowed, with
    // its header, still fits.
    socket->setReadBufferSize(maxFrameBytes + 64);
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &message) {
        if (socket == m_socket)
            receive(message);
    });
    // An oversized message makes the socket start its closing handshake; the
    // server need not answer it, so the connection is dropped at once.
    QObject::connect(socket, &QWebSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
        if (socket == m_socket && state == QAbstractSocket::ClosingState
            && socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            dropOverloadedSocket(QStringLiteral("a message over %1 bytes").arg(maxMessageBytes));
    });
    QObject::connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket != m_socket)
            return;
        m_stable.start(static_cast<int>(m_policy.stableAfter.count()));
        Q_EMIT opened();
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket](QAbstractSocket::SocketError) { onStreamEnded(socket, true, socket->errorString()); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { onStreamEnded(socket, false, {}); });
    QNetworkRequest request { QUrl(address) };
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
    // The pointer is cleared and the signals are cut before abort(), because abort() can report a
    // disconnect, which would otherwise count as a failure and start a reconnect.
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
    if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
        dropOverloadedSocket(QStringLiteral("a message over %1 bytes").arg(maxMessageBytes));
        return;
    }
    m_socket = nullptr;
    socket->disconnect(this);
    socket->deleteLater();
    if (isError)
        log.w(this, logText(QStringLiteral("_channel:stream:listen:onError")), reason);
    else
        log.d(this, logText(QStringLiteral("_channel:stream:listen:onDone")));
    afterStreamEnded();
}

void EventsWebSocketChannel::dropOverloadedSocket(const QString &reason)
{
    QWebSocket *socket = m_socket;
    if (!socket)
        return;
    m_socket = nullptr;
    log.w(this, logText(QStringLiteral("_channel:stream:listen:onError")), reason);
    // Usually called from inside the socket's own signal: it is closed once that returns.
    socket->disconnect(this);
    // The socket is the context of the posted call, so if it is destroyed first, the call is
    // discarded instead of using a dangling pointer.
    QMetaObject::invokeMethod(
        socket,
        [socket] {
            socket->abort();
            socket->deleteLater();
        },
        Qt::QueuedConnection);
    afterStreamEnded();
}

void EventsWebSocketChannel::afterStreamEnded()
{
    m_ping.stop();
    if (m_disposed)
        return;
    m_connected = false;
    if (m_stable.isActive())
        m_stable.stop(); // it did not stay up: this counts as a failure in a row
    // With the default policy, failure 1 reopens at once, failure 2 waits 250 to 500 ms, failure 3
    // waits 500 to 1000 ms, and from failure 8 on the wait is 15 to 30 s.
    ++m_failures;
    const auto delay = m_policy.delayFor(m_failures);
    if (delay.count() <= 0)
        reconnect();
    else
        m_retry.start(static_cast<int>(delay.count()));
}

void EventsWebSocketChannel::receive(const QString &message)
{
    m_inbox.push_back(message);
    // Counts UTF-16 storage, two bytes per unit: a message of 1000 units adds 2000, and
    // handleSlice() takes off the same amount.
    m_queuedBytes += message.size() * qint64(sizeof(QChar));
    scheduleSlice();
    // The message that crosses the limit is already queued and its slice posted, so closing the
    // connection does not lose it.
    if (m_queuedBytes > maxQueuedBytes && m_socket)
        dropOverloadedSocket(QStringLiteral("more than %1 bytes of messages waiting").arg(maxQueuedBytes));
}

void EventsWebSocketChannel::scheduleSlice()
{
    if (m_sliceScheduled)
        return;
    m_sliceScheduled = true;
    // A posted call: whatever else waits in the event loop (input, painting,
    // timers, sockets) runs before the next slice.
    QMetaObject::invokeMethod(
        this, [this] { handleSlice(); }, Qt::QueuedConnection);
}

void EventsWebSocketChannel::handleSlice()
{
    // Cleared first, so that messages arriving while a handler runs can post the next slice. The
    // inbox may be empty here because dispose() clears it without withdrawing the posted call.
    m_sliceScheduled = false;
    if (m_inbox.empty())
        return;
    const QPointer<EventsWebSocketChannel> alive(this);
    const qint64 start = m_clock();
    const qint64 budget = std::chrono::duration_cast<std::chrono::nanoseconds>(sliceBudget).count();
    // At least one message goes out per slice, and the clock is read only between messages. With
    // an 8 ms budget and handlers of 3 ms each, the checks see 3, 6 and 9 ms, so three messages
    // are handled and the rest wait for the next slice.
    do {
        // The message is taken out and its bytes subtracted before the handler runs, since the
        // handler may call dispose(), which zeroes the count. Subtracting afterwards would leave
        // it negative.
        const QString message = std::move(m_inbox.front());
        m_inbox.pop_front();
        m_queuedBytes -= message.size() * qint64(sizeof(QChar));
        try {
            if (m_handler)
                m_handler(message);
        } catch (const std::exception &error) {
            log.e(this, logText(QStringLiteral("_channel:stream:listen:onData")), error);
        } catch (...) {
            log.e(this, logText(QStringLiteral("_channel:stream:listen:onData")), "unknown failure");
        }
        if (!alive)
            return; // a handler ended the channel
    } while (!m_inbox.empty() && m_clock() - start < budget);
    if (!m_inbox.empty())
        scheduleSlice();
}

void EventsWebSocketChannel::reconnect()
{
    if (m_disposed || m_connected)
        return;
    // The channel is a parameter, not a capture, so the pointer is kept in the coroutine's own
    // frame. Nobody awaits the task, so a failure of connect() is logged inside it.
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
    log.d(this,
        logText(
            QStringLiteral("dispose: needReset:%1").arg(needReset ? QStringLiteral("true") : QStringLiteral("false"))));
    // Done before the early return, so the id is forgotten even when the channel is already
    // disposed. Without needReset, a later connect() reuses it.
    if (needReset)
        m_id.reset();
    if (m_disposed)
        co_return;
    m_connected = false;
    m_disposed = true;
    m_retry.stop();
    // Messages still waiting belong to the session that ends here.
    m_inbox.clear();
    m_queuedBytes = 0;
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
