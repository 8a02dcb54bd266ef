#pragma once

#include "sip/sip_types.h"

#include <QObject>

namespace telvana::sip
{

// Follows one REFER that this side sent (RFC 3515): the answer to the REFER and
// the NOTIFY reports (message/sipfrag) of the implicit subscription.
class ReferSubscriber : public QObject
{
    Q_OBJECT
public:
    explicit ReferSubscriber(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    QByteArray eventId() const { return m_eventId; }
    bool isTerminated() const { return m_terminated; }

    // Used by the call.
    void setEventId(const QByteArray &id) { m_eventId = id; }
    void onReferResponse(int code, const QString &reason);
    void onNotify(const QByteArray &sipfrag, bool subscriptionTerminated);

Q_SIGNALS:
    // The far end accepted the REFER (2xx, normally 202).
    void accepted();
    // A provisional report of the new call ("SIP/2.0 180 Ringing").
    void progress(int code, const QString &reason);
    // The new call was answered (a 2xx report).
    void succeeded(int code, const QString &reason);
    // The REFER was rejected, the new call failed, or the subscription ended
    // without a success report.
    void failed(int code, const QString &reason);

private:
    void finish();

    QByteArray m_eventId;
    bool m_terminated = false;
};

} // namespace telvana::sip
