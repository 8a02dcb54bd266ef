// Requests inside an established dialog: BYE, re-INVITE (hold), REFER and its
// NOTIFY reports, in both directions.

#include "sip/refer_subscriber.h"
#include "sip/sdp_direction.h"
#include "sip/sip_call.h"
#include "sip/sip_capabilities.h"

#include <QRandomGenerator>

namespace telvana::sip
{

// Builds the common part of a request in this dialog: the remote target as request URI, the route
// set in its stored order, and both parties with their tags. The caller adds method-specific
// headers and the body, then sends it. Each call for a method other than ACK uses up a sequence
// number, so build a request only when it will be sent.
SipMessage SipCall::inDialogRequest(const QByteArray &method)
{
    SipMessage request = SipMessage::request(method, m_remoteTarget);
    for (const QByteArray &route : m_routeSet)
        request.addHeader("Route", route);
    NameAddress from = m_direction == CallDirection::OUTGOING ? m_localIdentity : m_localIdentity;
    from.params.set("tag", m_localTag);
    NameAddress to = m_remoteIdentity;
    // The remote tag stays empty until the far end has given one; an empty tag parameter must not
    // go out.
    if (!m_remoteTag.isEmpty())
        to.params.set("tag", m_remoteTag);
    request.addHeader("From", from.toString());
    request.addHeader("To", to.toString());
    request.addHeader("Call-ID", m_callId);
    // Counted up before use: with m_localCseq at 41 a BYE carries "42 BYE". An ACK takes no new
    // number, because it belongs to the INVITE it acknowledges.
    if (method != "ACK")
        ++m_localCseq;
    request.addHeader("CSeq", QByteArray::number(m_localCseq) + ' ' + method);
    return request;
}

// Sends a request and, on a 401 or 407, sends it once more with credentials. authAttempt is 0 for
// the first try and 1 for the second, so a second challenge goes to onResponse like any other
// response and cannot start a loop. If authorize() cannot meet the challenge, the response is
// passed on as well.
void SipCall::sendInDialog(SipMessage request, std::function<void(const SipMessage &)> onResponse, int authAttempt)
{
    if (!m_host)
        return;
    // The handler holds a weak pointer, so an outstanding request does not keep the call alive,
    // and a response that comes after the call or its host has gone is ignored. The request is
    // captured by value so that it can be altered and sent again.
    m_host->sendRequest(
        request, [self = weak_from_this(), request, onResponse, authAttempt](const SipMessage &response) mutable {
            auto call = self.lock();
            if (!call || !call->m_host)
                return;
            if ((response.statusCode == 401 || response.statusCode == 407) && authAttempt == 0) {
                // The host adds our Via when it sends, so the one from the first try has to go.
                request.removeHeader("Via");
                if (call->m_host->authorize(request, response)) {
                    // The second try is a new request in the dialog and needs a higher number than
                    // the first. The number comes from m_localCseq, since other requests may have
                    // gone out in the meantime.
                    request.setHeader("CSeq", QByteArray::number(++call->m_localCseq) + ' ' + request.method);
                    // Digest covers the method and URI only; CSeq may change.
                    call->sendInDialog(request, onResponse, 1);
                    return;
                }
            }
            if (onResponse)
                onResponse(response);
        });
}

// Only sends the BYE; its response is not looked at and the call's state does not change. Callers
// that end the call run finish() afterwards.
void SipCall::sendBye()
{
    if (!m_host)
        return;
    sendInDialog(inDialogRequest("BYE"), {});
}

void SipCall::onInDialogRequest(const SipMessage &request)
{
    // Sequence numbers from the far end must rise, though gaps are allowed: after 7, another 7
    // gets a 500 while 8 or 12 is taken. Zero means that no number has been recorded yet. An ACK
    // is exempt because it repeats the number of its INVITE.
    if (request.cseq() <= m_remoteCseq && m_remoteCseq != 0 && request.method != "ACK") {
        m_host->reply(request, 500, "Server Internal Error", { { "Retry-After", "1" } });
        return;
    }
    m_remoteCseq = request.cseq();
    if (request.method == "BYE") {
        m_host->reply(request, 200, "OK");
        // A BYE counts as a normal end once our 200 has gone out, even before its ACK arrived;
        // earlier than that the call has failed. A call already terminated still answers the BYE
        // but does not finish twice.
        if (m_status == Status::Confirmed || m_status == Status::WaitingForAck)
            finish(CallStateKind::ENDED, Originator::remote, ErrorCause { 0, QStringLiteral("BYE") });
        else if (m_status != Status::Terminated)
            finish(CallStateKind::FAILED, Originator::remote, ErrorCause { 0, QStringLiteral("BYE") });
        return;
    }
    if (request.method == "INVITE") {
        onReInvite(request);
        return;
    }
    if (request.method == "REFER") {
        onRefer(request);
        return;
    }
    if (request.method == "NOTIFY") {
        onNotify(request);
        return;
    }
    if (request.method == "OPTIONS" || request.method == "INFO" || request.method == "MESSAGE") {
        m_host->reply(request, 200, "OK");
        return;
    }
    m_host->reply(request, 405, "Method Not Allowed", { { "Allow", kAllowedMethods } });
}

// Takes a new offer in a running call. Refusals are answered here; an accepted offer gets no reply
// yet, as the request is kept in m_pendingReInvite while the media session prepares the answer.
void SipCall::onReInvite(const SipMessage &request)
{
    if (m_status != Status::Confirmed) {
        m_host->reply(request, 491, "Request Pending", { { "Retry-After", "1" } });
        return;
    }
    // Only one offer and answer exchange can run at a time, whether our own re-INVITE is out or
    // the media session is still working on a step.
    if (m_reinvitePending || m_mediaStep != MediaStep::None) {
        m_host->reply(request, 491, "Request Pending");
        return;
    }
    if (request.body.isEmpty()) {
        m_host->reply(request, 488, "Not Acceptable Here"); // offerless re-INVITE not taken
        return;
    }
    // The far end may have moved: later in-dialog requests go to the new Contact. Without a
    // readable Contact the old target stays.
    if (auto contact = NameAddress::parse(request.header("Contact")))
        m_remoteTarget = contact->uri.toString();
    const MediaDirection offered = sdpAudioDirection(request.body);
    // An offer of send-only or inactive means that the far end no longer wants our audio, which is
    // how hold is expressed. The result is noted apart from m_remoteHold, which is left alone
    // while the answer is being made.
    m_reinviteRemoteHold = offered == MediaDirection::SendOnly || offered == MediaDirection::Inactive;
    m_pendingReInvite = request;
    beginMediaStep(MediaStep::AnswerForReInvite);
    m_media->createAnswer(request.body, answerDirection(offered, m_localHold));
}

// Transferee side of a transfer: checks the target, accepts with 202, reports the request, places
// the new call and passes its progress back in NOTIFY requests. The target is checked before the
// call state, so a bad target gets 400 or 403 even when the call is not established.
void SipCall::onRefer(const SipMessage &request)
{
    const auto referTo = NameAddress::parse(request.header("Refer-To"));
    if (!referTo || !referTo->uri.isValid() || !referTo->uri.opaque.isEmpty()) {
        m_host->reply(request, 400, "Bad Request");
        return;
    }
    // A far end may send us on only to a user of our own registrar's domain:
    // anything else would let it make us place calls anywhere, on our account.
    const QByteArray scheme = referTo->uri.scheme;
    const QByteArray ourDomain = m_host->accountUri().host;
    // The whole host is compared, ignoring case, so a subdomain of ours is refused too. With no
    // account domain every transfer is refused.
    if ((scheme != "sip" && scheme != "sips") || ourDomain.isEmpty()
        || referTo->uri.host.compare(ourDomain, Qt::CaseInsensitive) != 0) {
        log(QStringLiteral("transfer to %1 refused: not in our domain").arg(QString::fromUtf8(referTo->uri.host)));
        m_host->reply(request, 403, "Forbidden");
        return;
    }
    if (m_status != Status::Confirmed) {
        m_host->reply(request, 603, "Decline");
        return;
    }
    m_host->reply(request, 202, "Accepted", { { "Contact", contactHeader() } });
    // The sequence number of the REFER identifies its subscription: a REFER numbered 12 is
    // reported on under "refer;id=12".
    m_referEventId = QByteArray::number(request.cseq());
    CallState state;
    state.state = CallStateKind::REFER;
    state.originator = Originator::remote;
    state.referTarget = QString::fromUtf8(referTo->uri.toString());
    deliver(state);
    // Delivering the state can run listener code, after which the host may be gone.
    if (!m_host)
        return;
    sendReferNotify(100, QStringLiteral("Trying"), false);
    // Place the new call; a Replaces in the Refer-To becomes its Replaces header.
    SipUri target = referTo->uri;
    CallOptions options = m_options;
    // The new call inherits this call's options, but extra headers were meant for this call alone.
    options.extraHeaders.clear();
    if (!target.headers.isEmpty()) {
        for (const QByteArray &pair : target.headers.split('&')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0 && pair.left(eq).compare("Replaces", Qt::CaseInsensitive) == 0) {
                // For example, "Replaces=abc%40host%3Bto-tag%3D1" becomes the header "Replaces:
                // abc@host;to-tag=1". The text is checked after decoding, because an encoded line
                // break turns into a real one only then. Other headers in the URI are ignored.
                const QByteArray replaces = percentDecode(pair.mid(eq + 1));
                if (isSafeHeaderText(replaces))
                    options.extraHeaders.append(QStringLiteral("Replaces: ") + QString::fromUtf8(replaces));
            }
        }
        // The headers part has been dealt with and must not end up in the target of the new
        // INVITE.
        target.headers.clear();
    }
    if (request.hasHeader("Referred-By") && isSafeHeaderText(request.header("Referred-By")))
        options.extraHeaders.append(QStringLiteral("Referred-By: ") + QString::fromUtf8(request.header("Referred-By")));
    try {
        // placeCall() throws SipError when the call cannot be placed; the catch below turns that
        // into a final 503 report, so the far end is not left waiting.
        SipCallPtr next = m_host->placeCall(QString::fromUtf8(target.toString()), m_options.audioOnly, options);
        // The far end hears how the new call goes.
        auto conn = std::make_shared<QMetaObject::Connection>();
        *conn = connect(next.get(), &SipCall::stateReported, this, [this, conn](const CallState &s) {
            // Interim states keep the subscription open; acceptance, failure or end sends the
            // final report and disconnects, so nothing follows a final NOTIFY. The connection
            // handle is shared with the lambda because it is assigned only after the lambda has
            // been made.
            if (s.state == CallStateKind::PROGRESS && s.cause) {
                sendReferNotify(s.cause->code, s.cause->reason, false);
            } else if (s.state == CallStateKind::ACCEPTED) {
                sendReferNotify(200, QStringLiteral("OK"), true);
                QObject::disconnect(*conn);
            } else if (s.state == CallStateKind::FAILED || s.state == CallStateKind::ENDED) {
                // Only a cause of 300 or above can stand as a final failure. A 486 is passed on
                // with its own reason, while a missing cause or code 0, as after a BYE, is
                // reported as 503.
                const bool final = s.cause && s.cause->code >= 300;
                sendReferNotify(
                    final ? s.cause->code : 503, final ? s.cause->reason : QStringLiteral("Service Unavailable"), true);
                QObject::disconnect(*conn);
            }
        });
    } catch (const SipError &error) {
        log(QStringLiteral("refer: %1").arg(QString::fromUtf8(error.what())));
        sendReferNotify(503, QStringLiteral("Service Unavailable"), true);
    }
}

// Tells the far end how the transfer's call is going. Once this call is no longer confirmed the
// report is dropped, since there is no established dialog to carry it.
void SipCall::sendReferNotify(int code, const QString &reason, bool final)
{
    if (m_status != Status::Confirmed || !m_host)
        return;
    SipMessage notify = inDialogRequest("NOTIFY");
    notify.addHeader("Contact", contactHeader());
    notify.addHeader("Event", "refer;id=" + m_referEventId);
    notify.addHeader("Subscription-State", final ? "terminated;reason=noresource" : "active;expires=60");
    notify.addHeader("Content-Type", "message/sipfrag;version=2.0");
    // The body is a bare status line, for example "SIP/2.0 180 Ringing" and a line end.
    notify.body = "SIP/2.0 " + QByteArray::number(code) + ' ' + reason.toUtf8() + "\r\n";
    sendInDialog(notify, {});
}

// Receives the progress of a REFER we sent and hands it to the matching subscriber.
void SipCall::onNotify(const SipMessage &request)
{
    const QByteArray event = request.header("Event");
    if (!event.trimmed().toLower().startsWith("refer")) {
        m_host->reply(request, 489, "Bad Event");
        return;
    }
    // From "refer;id=12" the part starting at the semicolon is parsed and gives "12"; without a
    // semicolon the id is empty.
    const qsizetype semi = event.indexOf(';');
    const QByteArray id
        = SipParams::parse(semi >= 0 ? QByteArrayView(event).sliced(semi) : QByteArrayView()).value("id");
    ReferSubscriber *subscriber = nullptr;
    QList<ReferSubscriber *> active;
    for (ReferSubscriber *s : std::as_const(m_subscribers)) {
        if (s->isTerminated())
            continue;
        active.append(s);
        // An empty id matches every open subscription, and as the loop runs on, the last one in
        // the list gets the report.
        if (id.isEmpty() || s->eventId() == id)
            subscriber = s;
    }
    // A REFER resent with credentials got a new CSeq; with one subscription
    // open there is no doubt which one the report is about.
    if (!subscriber && active.size() == 1)
        subscriber = active.first();
    if (!subscriber) {
        m_host->reply(request, 481);
        return;
    }
    m_host->reply(request, 200, "OK");
    const bool terminated = request.header("Subscription-State").trimmed().toLower().startsWith("terminated");
    subscriber->onNotify(request.body, terminated);
}

// Handles the response to our own re-INVITE, sent for hold, resume or a target refresh. Success
// applies the answer and the requested hold state; a refusal leaves m_localHold as it was and then
// depends on the purpose and the code.
void SipCall::onReInviteResponse(const SipMessage &response)
{
    // A provisional response decides nothing, so the re-INVITE stays pending.
    if (response.statusCode < 200)
        return;
    m_reinvitePending = false;
    if (m_status != Status::Confirmed)
        return;
    if (response.statusCode < 300) {
        SipMessage ack = inDialogRequest("ACK");
        // The ACK must carry the number of the re-INVITE. If that was 15 and a NOTIFY has since
        // raised m_localCseq to 16, the ACK still needs 15, so it is taken from the response.
        ack.setHeader("CSeq", QByteArray::number(response.cseq()) + " ACK");
        m_host->sendRequest(ack, {});
        if (auto contact = NameAddress::parse(response.header("Contact")))
            m_remoteTarget = contact->uri.toString();
        if (!response.body.isEmpty() && m_media)
            m_media->setRemoteAnswer(response.body);
        const bool wasHeld = m_localHold;
        m_localHold = m_pendingHoldTarget;
        if (m_refreshingTarget)
            log(QStringLiteral("target refreshed"));
        // A pure refresh is reported only if the hold state changed with it. Refreshing a held
        // call goes from held to held and stays silent; a hold or resume request is always
        // reported. The flag is cleared in the same step.
        if (!std::exchange(m_refreshingTarget, false) || wasHeld != m_localHold)
            report(m_localHold ? CallStateKind::HOLD : CallStateKind::UNHOLD, Originator::local);
        return;
    }
    // Whatever follows, the media session must not keep waiting for an
    // answer to the refused offer: the far end's next offer would not fit.
    if (m_media)
        m_media->withdrawOffer(m_localHold ? MediaDirection::SendOnly : MediaDirection::SendRecv);
    if (std::exchange(m_refreshingTarget, false)) {
        // The far end may still be finding its own way back (its transport
        // was lost with ours), or refreshing at the same moment: the call is
        // kept and the refresh tried again shortly.
        log(QStringLiteral("target refresh refused: %1").arg(response.statusCode));
        const int code = response.statusCode;
        const bool passing = code == 408 || code == 477 || code == 480 || code == 491 || code == 500 || code == 503;
        // With ten retries, each after 2.1 to just under 4 seconds, the pauses add up to between
        // 21 and 40 seconds. Other codes, or a used-up count, end the attempts but not the call.
        if (passing && m_targetRefreshRetries < kTargetRefreshRetries) {
            const int retries = m_targetRefreshRetries + 1;
            const int delay = QRandomGenerator::global()->bounded(2100, 4000);
            QTimer::singleShot(delay, this, [self = weak_from_this(), retries] {
                auto call = self.lock();
                if (!call || call->m_status != Status::Confirmed)
                    return;
                // The count is written only when a refresh really started. If refreshTarget()
                // returns false, no further retry is scheduled from here.
                if (call->refreshTarget())
                    call->m_targetRefreshRetries = retries;
            });
        }
        return;
    }
    // Reached only for hold and resume: a refresh refused with 408 has returned above and keeps
    // the call.
    if (response.statusCode == 481 || response.statusCode == 408) {
        // The dialog is gone (RFC 3261 14.1).
        sendBye();
        finish(CallStateKind::ENDED, Originator::remote,
            ErrorCause { response.statusCode, QString::fromUtf8(response.reasonPhrase) });
        return;
    }
    if (response.statusCode == 491) {
        // Glare: try again after a random pause (RFC 3261 14.1).
        const int delay = QRandomGenerator::global()->bounded(2100, 4000);
        // Copied now, because another re-INVITE may change m_pendingHoldTarget before the timer
        // fires.
        const bool target = m_pendingHoldTarget;
        QTimer::singleShot(delay, this, [self = weak_from_this(), target] {
            auto call = self.lock();
            // The retry is dropped if the call has ended, the wanted state has been reached some
            // other way, or another re-INVITE is out.
            if (call && call->m_status == Status::Confirmed && call->m_localHold != target && !call->m_reinvitePending)
                target ? call->hold() : call->unhold();
        });
        return;
    }
    // Any other refusal leaves the call running with its old hold state, and no state is reported.
    log(QStringLiteral("re-INVITE refused: %1").arg(response.statusCode));
}

} // namespace telvana::sip
