/*
 * Declares a SIP transport over one TCP socket, which is replaced at each open() while the framer
 * and the two state flags stay with the object.
 */
#pragma once

#include "sip/sip_stream_framer.h"
#include "sip/sip_transport.h"

#include <QTcpSocket>

namespace telvana::sip
{

// SIP over a plain TCP connection, messages framed by Content-Length.
class TcpSipTransport : public SipTransport
{
    Q_OBJECT
public:
    TcpSipTransport(const UaSettings &settings, QObject *parent = nullptr);
    ~TcpSipTransport() override;

    void open() override;
    void close() override;
    bool isConnected() const override;
    bool send(const QByteArray &message) override;
    QByteArray viaTransport() const override { return "TCP"; }
    QByteArray viaSentBy() const override { return localHostPort(); }
    QByteArray contactTransport() const override { return "tcp"; }
    QByteArray localHostPort() const override;

private:
    void createSocket();

    UaSettings m_settings;
    QTcpSocket *m_socket = nullptr;
    SipStreamFramer m_framer;
    bool m_closingByLocal = false;
    // Set by the socket's connected signal and cleared when it disconnects or open() starts again;
    // send() refuses while it is false.
    bool m_open = false;
};

} // namespace telvana::sip
