#pragma once

#include "sip/sip_types.h"

#include <QByteArray>
#include <QObject>

namespace telvana::sip
{

// A reliable connection to the SIP server that carries whole SIP messages.
class SipTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SipTransport() override = default;

    virtual void open() = 0;
    // Closes on purpose; disconnected() follows with byLocal = true.
    virtual void close() = 0;
    virtual bool isConnected() const = 0;
    virtual bool send(const QByteArray &message) = 0;
    // "WSS", "WS" or "TCP", for the Via header.
    virtual QByteArray viaTransport() const = 0;
    // host:port for the Via header (an invented .invalid host on WebSockets).
    virtual QByteArray viaSentBy() const = 0;
    // The transport parameter of our Contact ("ws", "tcp").
    virtual QByteArray contactTransport() const = 0;
    virtual QByteArray localHostPort() const = 0;

Q_SIGNALS:
    void connecting();
    void connected();
    void disconnected(bool byLocal, const QString &reason);
    void messageReceived(const QByteArray &message);
    // A stream that can no longer be framed, or a message too big: logged.
    void protocolError(const QString &reason);
};

} // namespace telvana::sip
