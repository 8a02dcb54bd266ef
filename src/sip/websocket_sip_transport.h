#pragma once

#include "sip/sip_transport.h"

#include <QTimer>
#include <QWebSocket>

namespace telvana::sip
{

// SIP over WebSocket (RFC 7118): subprotocol "sip", one message per text frame.
// A ping every keep-alive interval; a missing pong marks the connection dead.
class WebSocketSipTransport : public SipTransport
{
    Q_OBJECT
public:
    WebSocketSipTransport(const UaSettings &settings, QObject *parent = nullptr);
    ~WebSocketSipTransport() override;

    void open() override;
    void close() override;
    bool isConnected() const override;
    bool send(const QByteArray &message) override;
    QByteArray viaTransport() const override;
    QByteArray viaSentBy() const override { return m_viaHost; }
    QByteArray contactTransport() const override { return "ws"; }
    QByteArray localHostPort() const override { return m_viaHost; }

private:
    void createSocket();
    void onDisconnected();

    UaSettings m_settings;
    QWebSocket *m_socket = nullptr;
    QTimer m_pingTimer;
    QTimer m_pongTimer;
    QByteArray m_viaHost;
    bool m_closingByLocal = false;
    bool m_open = false;
};

} // namespace telvana::sip
