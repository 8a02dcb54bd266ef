/*
 * Turns the responses to one REFER and the sipfrag bodies of its NOTIFYs into signals. The first
 * final outcome sets m_terminated, and whatever arrives after it is ignored.
 */
#include "sip/refer_subscriber.h"

namespace telvana::sip
{

void ReferSubscriber::onReferResponse(int code, const QString &reason)
{
    if (m_terminated)
        return;
    if (code >= 200 && code < 300) {
        Q_EMIT accepted();
    } else if (code >= 300) {
        m_terminated = true;
        Q_EMIT failed(code, reason);
    }
}

void ReferSubscriber::onNotify(const QByteArray &sipfrag, bool subscriptionTerminated)
{
    if (m_terminated)
        return;
    // "SIP/2.0 200 OK" on the first line of the fragment.
    const QByteArray line = sipfrag.split('\n').value(0).trimmed();
    const QList<QByteArray> parts = line.split(' ');
    bool ok = false;
    const int code = parts.value(1).toInt(&ok);
    // The search starts at 8, past the space after the version: for "SIP/2.0 200 OK" it finds
    // index 11 and leaves "OK".
    const QString reason = QString::fromUtf8(line.mid(line.indexOf(' ', 8) + 1));
    if (ok && line.startsWith("SIP/2.0 ")) {
        if (code < 200) {
            Q_EMIT progress(code, reason);
        } else if (code < 300) {
            m_terminated = true;
            Q_EMIT succeeded(code, reason);
            return;
        } else {
            m_terminated = true;
            Q_EMIT failed(code, reason);
            return;
        }
    }
    // A final report has returned above, so this is a subscription that ended without one.
    if (subscriptionTerminated) {
        m_terminated = true;
        Q_EMIT failed(0, QStringLiteral("subscription terminated"));
    }
}

} // namespace telvana::sip
