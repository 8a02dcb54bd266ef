// The user agent's transactions: requests out (with their time-outs and
// CANCELs), answers in and out, and digest credentials.

#include "sip/sip_call.h"
#include "sip/sip_tokens.h"
#include "sip/sip_user_agent.h"

namespace telvana::sip
{

// The prefix is the RFC 3261 cookie that marks a branch as unique to one transaction. The branch
// is also the key under which sendRequest stores the transaction.
QByteArray SipUserAgent::newBranch() const
{
    return "z9hG4bK" + randomToken(16);
}

// Returns the request as it went out, with its Via and branch, which sendCancel needs to build a
// matching CANCEL. The handler may run several times for provisional answers and then at most once
// for a final one, which may also be made up locally after a failed send, a time-out or
// failTransactions.
SipMessage SipUserAgent::sendRequest(SipMessage request, ResponseHandler handler)
{
    const QByteArray branch = newBranch();
    QByteArray via = "SIP/2.0/" + (m_transport ? m_transport->viaTransport() : QByteArray("WSS")) + ' '
        + (m_transport ? m_transport->viaSentBy() : QByteArray("invalid.invalid")) + ";rport;branch=" + branch;
    request.removeHeader("Via");
    request.headers.prepend({ "Via", via });
    if (!request.hasHeader("Max-Forwards"))
        request.addHeader("Max-Forwards", "70");
    if (!request.hasHeader("User-Agent") && !m_settings.userAgent.isEmpty())
        request.addHeader("User-Agent", m_settings.userAgent.toUtf8());
    // An ACK gets no answer, so it has no transaction and its handler is dropped.
    if (request.method == "ACK") {
        sendRaw(request);
        return request;
    }
    m_clientTransactions.start(branch, request, std::move(handler), m_settings.transactionTimeoutMs);
    if (!sendRaw(request)) {
        // The failure is reported on a later turn of the event loop, so the handler does not run
        // before the caller has its return value. By then the transaction may already have been
        // taken, by a time-out for example, and its handler must not be told twice.
        QTimer::singleShot(0, this, [this, branch] {
            ClientTransactionTable::Ptr done = m_clientTransactions.take(branch);
            if (!done)
                return;
            SipMessage failure = SipMessage::response(503, "Connection Error");
            failure.headers = done->request().headers;
            if (done->handler())
                done->handler()(failure);
            if (m_stopping && m_clientTransactions.isEmpty())
                finishStop();
        });
    }
    return request;
}

void SipUserAgent::onTransactionTimeout(const QByteArray &key)
{
    ClientTransactionTable::Ptr done = m_clientTransactions.take(key);
    if (!done || done->request().method == "CANCEL")
        return; // a CANCEL that got no answer simply ends
    SipMessage timeout = SipMessage::response(408, "Request Timeout");
    timeout.headers = done->request().headers;
    if (done->handler())
        done->handler()(timeout);
}

// Takes the INVITE as sendRequest returned it. The request URI, Call-ID, From, To, CSeq number and
// branch must equal the INVITE's, or the other side cannot tell which request to cancel: INVITE 7
// is cancelled by "7 CANCEL".
void SipUserAgent::sendCancel(const SipMessage &invite)
{
    SipMessage cancel = SipMessage::request("CANCEL", invite.requestUri);
    // A CANCEL carries the INVITE's own Via (the same branch).
    cancel.addHeader("Via", invite.header("Via"));
    for (const QByteArray &route : invite.headerValues("Route"))
        cancel.addHeader("Route", route);
    cancel.addHeader("From", invite.header("From"));
    cancel.addHeader("To", invite.header("To"));
    cancel.addHeader("Call-ID", invite.callId());
    cancel.addHeader("CSeq", QByteArray::number(invite.cseq()) + " CANCEL");
    cancel.addHeader("Max-Forwards", "70");
    if (!m_settings.userAgent.isEmpty())
        cancel.addHeader("User-Agent", m_settings.userAgent.toUtf8());
    // CANCEL shares the INVITE's branch; keep its transaction under its own key.
    m_clientTransactions.start(invite.topViaBranch() + "|CANCEL", cancel, {}, m_settings.transactionTimeoutMs);
    sendRaw(cancel);
}

// The list is fetched once, before the first handler runs, so a request that a handler sends in
// reply is not failed along with the old ones. CANCEL transactions have an empty handler and end
// without a report.
void SipUserAgent::failTransactions(int code, const QString &reason)
{
    for (const ClientTransactionTable::Ptr &tx : m_clientTransactions.takeAll()) {
        SipMessage failure = SipMessage::response(code, reason.toUtf8());
        failure.headers = tx->request().headers;
        if (tx->handler())
            tx->handler()(failure);
    }
}

// The answer to a CANCEL has the INVITE's branch, so its key gets a suffix: branch z9hG4bKab is
// looked up as z9hG4bKab|CANCEL. The method must agree as well before an answer is given to a
// transaction.
void SipUserAgent::onResponse(const SipMessage &response)
{
    const QByteArray branch = response.topViaBranch();
    const QByteArray method = response.cseqMethod();
    ClientTransaction *tx = m_clientTransactions.find(method == "CANCEL" ? branch + "|CANCEL" : branch);
    if (!tx || tx->request().method != method) {
        // A 2xx to an INVITE may come again after its transaction is gone.
        if (method == "INVITE" && response.statusCode >= 200 && response.statusCode < 300) {
            const QByteArray callId = response.callId();
            for (const SipCallPtr &call : m_calls)
                if (call->callIdBytes() == callId) {
                    // The other side repeats its 2xx until an ACK arrives, so the repeat goes to
                    // the call and is not simply dropped.
                    call->onStray2xx(response);
                    return;
                }
        }
        log(QStringLiteral("response without transaction dropped: %1 %2")
                .arg(response.statusCode)
                .arg(QString::fromUtf8(method)));
        return;
    }
    if (response.statusCode < 200) {
        tx->markProvisional();
        // Here tx is a plain pointer from the table. The handler is copied because it may cause
        // the transaction to be removed while it is still running.
        const ResponseHandler handler = tx->handler();
        if (handler)
            handler(response);
        return;
    }
    // Taken out before the handler runs, so a repeated final answer cannot reach the handler
    // twice. Holding done keeps the request and handler alive until the end of this method.
    const ClientTransactionTable::Ptr done = m_clientTransactions.take(tx->key());
    if (done->isInvite() && response.statusCode >= 300)
        sendAckForFailure(done->request(), response);
    if (done->handler())
        done->handler()(response);
    if (m_stopping && m_clientTransactions.isEmpty())
        finishStop();
}

// Goes out through sendRaw, since sendRequest would replace the Via and its branch, and the ACK
// would no longer match the INVITE.
void SipUserAgent::sendAckForFailure(const SipMessage &invite, const SipMessage &response)
{
    // RFC 3261 17.1.1.3: same branch, To with the response's tag.
    SipMessage ack = SipMessage::request("ACK", invite.requestUri);
    ack.addHeader("Via", invite.header("Via"));
    for (const QByteArray &route : invite.headerValues("Route"))
        ack.addHeader("Route", route);
    ack.addHeader("Max-Forwards", "70");
    ack.addHeader("From", invite.header("From"));
    ack.addHeader("To", response.header("To"));
    ack.addHeader("Call-ID", invite.callId());
    ack.addHeader("CSeq", QByteArray::number(invite.cseq()) + " ACK");
    sendRaw(ack);
}

QByteArray SipUserAgent::reply(const SipMessage &request, int code, const QByteArray &reason,
    const QList<SipHeader> &extraHeaders, const QByteArray &body, const QByteArray &toTag)
{
    SipMessage response = SipMessage::response(code, reason);
    for (const QByteArray &via : request.headerValues("Via"))
        response.addHeader("Via", via);
    if (code > 100 && code < 300 && request.method == "INVITE")
        for (const QByteArray &rr : request.headerValues("Record-Route"))
            response.addHeader("Record-Route", rr);
    response.addHeader("From", request.header("From"));
    QByteArray to = request.header("To");
    // A request inside a dialog already has a To tag and keeps it. Otherwise a 180 with toTag ab
    // appends ;tag=ab, while a 100 leaves To unchanged.
    if (code > 100 && !toTag.isEmpty() && request.toTag().isEmpty())
        to += ";tag=" + toTag;
    response.addHeader("To", to);
    response.addHeader("Call-ID", request.callId());
    response.addHeader("CSeq", request.header("CSeq"));
    for (const SipHeader &h : extraHeaders)
        response.headers.append(h);
    if (!m_settings.userAgent.isEmpty())
        response.addHeader("Server", m_settings.userAgent.toUtf8());
    response.body = body;
    const QByteArray wire = response.serialize();
    // Kept for retransmissions of the request.
    const QByteArray key = request.topViaBranch() + '|' + request.method;
    // A later answer replaces the earlier one: after a 180 and a 200, only the 200 is kept. The
    // method in the key separates an INVITE from the CANCEL that shares its branch.
    m_serverTransactions[key] = ServerTransaction { wire, code, m_clock.elapsed() };
    sendWire(wire);
    return wire;
}

// Answers the first challenge that parses; when none does, it returns false and leaves the request
// unchanged. Method and request URI go into the digest, so neither may change afterwards.
bool SipUserAgent::authorize(SipMessage &request, const SipMessage &challengeResponse)
{
    const bool proxy = challengeResponse.statusCode == 407;
    const QByteArray challengeHeader = proxy ? "Proxy-Authenticate" : "WWW-Authenticate";
    std::optional<DigestChallenge> challenge;
    for (const QByteArray &value : challengeResponse.headerValues(challengeHeader)) {
        challenge = DigestChallenge::parse(value);
        if (challenge)
            break;
    }
    if (!challenge)
        return false;
    const QByteArray user
        = (m_settings.authorizationUser.isEmpty() ? QString::fromUtf8(m_aor.user) : m_settings.authorizationUser)
              .toUtf8();
    // One entry per realm and kind: a registrar's and a proxy's challenge of the
    // same realm keep their own nonce counts.
    CachedAuth &cached = m_authCache[(proxy ? QByteArray("proxy|") : QByteArray("www|")) + challenge->realm];
    // The count tells the server how often a nonce has been used and must rise with each use. A
    // new nonce goes out with 1, and the third use of the same one with 3.
    if (cached.challenge.nonce != challenge->nonce)
        cached.nonceCount = 0;
    cached.challenge = *challenge;
    cached.proxy = proxy;
    ++cached.nonceCount;
    const QByteArray header = proxy ? "Proxy-Authorization" : "Authorization";
    request.removeHeader(header);
    request.addHeader(header,
        DigestAuth::authorization(*challenge, { user, m_settings.password.toUtf8() }, request.method,
            request.requestUri, cached.nonceCount, DigestAuth::randomCnonce(), request.body));
    return true;
}

void SipUserAgent::addCachedAuthorization(SipMessage &request)
{
    // Reuse the last challenge with the next nonce count, saving a round trip.
    const QByteArray user
        = (m_settings.authorizationUser.isEmpty() ? QString::fromUtf8(m_aor.user) : m_settings.authorizationUser)
              .toUtf8();
    for (auto it = m_authCache.begin(); it != m_authCache.end(); ++it) {
        if (it->challenge.qop.isEmpty())
            continue; // without qop a nonce may not be reused safely
        const QByteArray header = it->proxy ? "Proxy-Authorization" : "Authorization";
        // At most one header of each kind is added: with two realms of the same kind, the first
        // entry in the map supplies the credentials and the second is skipped without using up a
        // count.
        if (request.hasHeader(header))
            continue;
        ++it->nonceCount;
        request.addHeader(header,
            DigestAuth::authorization(it->challenge, { user, m_settings.password.toUtf8() }, request.method,
                request.requestUri, it->nonceCount, DigestAuth::randomCnonce(), request.body));
    }
}

void SipUserAgent::resend(const QByteArray &wire)
{
    sendWire(wire);
}

// An answer stays for the transaction time-out, counted from when it was last stored: with a limit
// of 32000, an entry aged 32000 ms stays and one aged 32001 goes. erase returns the next entry, so
// the loop must not advance after it.
void SipUserAgent::sweepServerTransactions()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_serverTransactions.begin(); it != m_serverTransactions.end();) {
        if (now - it->createdMs > m_settings.transactionTimeoutMs)
            it = m_serverTransactions.erase(it);
        else
            ++it;
    }
}

} // namespace telvana::sip
