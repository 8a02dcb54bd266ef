#pragma once

#include "data_providers/events/events_reconnect_policy.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QWebSocket;

namespace telvana
{

// One server-events WebSocket channel: the base address followed by the id
// set up for it. The client never sends on it; every text message goes to the
// handler. A ping goes out every 2 seconds. After an error or the end of the
// stream the channel opens again (see EventsReconnectPolicy) until disposed.
//
// A message larger than maxMessageBytes (or a frame larger than
// maxFrameBytes) closes the connection, which then opens again like after any
// other failure. Messages wait in an
// inbox and are handed to the handler in slices of about sliceBudget, each in
// its own pass of the event loop, so that a burst never freezes the window;
// an inbox holding more than maxQueuedBytes closes the connection too (what
// it holds is still delivered).
class EventsWebSocketChannel : public QObject
{
    Q_OBJECT
public:
    using MessageHandler = std::function<void(const QString &message)>;
    // A monotonic time in nanoseconds (tests give their own).
    using Clock = std::function<qint64()>;

    static constexpr qint64 maxMessageBytes = 1024 * 1024;
    // A longer message comes in several frames (as Qt servers send anything over 512 KiB).
    static constexpr qint64 maxFrameBytes = 512 * 1024;
    static constexpr qint64 maxQueuedBytes = 64 * 1024 * 1024;
    static constexpr std::chrono::milliseconds sliceBudget { 8 };

    EventsWebSocketChannel(QString baseAddress, QString host, MessageHandler handler, EventsReconnectPolicy policy = {},
        QObject *parent = nullptr);
    ~EventsWebSocketChannel() override;

    void setup(const QString &id);
    // Opens the channel. Throws std::runtime_error without an id.
    QCoro::Task<> connect();
    // Closes the channel; with needReset the id is forgotten.
    QCoro::Task<> dispose(bool needReset = false);

    const QString &baseAddress() const { return m_baseAddress; }
    const std::optional<QString> &id() const { return m_id; }
    bool isConnected() const { return m_connected; }
    bool isDisposed() const { return m_disposed; }
    // The handshake headers, in order.
    QList<QPair<QByteArray, QByteArray>> handshakeHeaders() const;
    // Opening attempts so far (tests and diagnostics).
    int attempts() const { return m_attempts; }
    // Attempts in a row that failed; 0 once a connection has stayed up.
    int failuresInRow() const { return m_failures; }

    static constexpr int pingIntervalMs = 2000;

    // A message as it came off the socket: queued for the handler.
    void receive(const QString &message);
    // Messages waiting for the handler.
    qsizetype queuedMessages() const { return qsizetype(m_inbox.size()); }
    void setClock(Clock clock);

Q_SIGNALS:
    // A handshake completed (tests and diagnostics).
    void opened();

private:
    QString logText(const QString &text) const;
    void openSocket(const QString &address);
    void dropSocket();
    void onStreamEnded(QWebSocket *socket, bool isError, const QString &reason);
    void afterStreamEnded();
    void reconnect();
    void scheduleSlice();
    void handleSlice();
    void dropOverloadedSocket(const QString &reason);

    QString m_baseAddress;
    QString m_host;
    MessageHandler m_handler;
    EventsReconnectPolicy m_policy;
    QPointer<QWebSocket> m_socket;
    bool m_connected = false;
    bool m_disposed = false;
    std::optional<QString> m_id;
    QTimer m_ping;
    QTimer m_retry;
    QTimer m_stable;
    int m_attempts = 0;
    int m_failures = 0;
    std::deque<QString> m_inbox;
    qint64 m_queuedBytes = 0;
    bool m_sliceScheduled = false;
    Clock m_clock;
};

} // namespace telvana
