#include "sip/sip_call.h"

#include "sip/refer_subscriber.h"
#include "sip/sdp_direction.h"
#include "sip/sip_user_agent.h"

#include <QRandomGenerator>

namespace telvana::sip {

SipCall::SipCall(SipUserAgent *ua, CallDirection direction) : m_ua(ua), m_direction(direction)
{
    m_2xxTimer.setSingleShot(true);
    connect(&m_2xxTimer, &QTimer::timeout, this, [this] {
        if (m_status != Status::WaitingForAck || !m_ua)
            return;
        m_2xxElapsed += m_2xxInterval;
        if (m_2xxElapsed >= m_ua->m_settings.transactionTimeoutMs) {
            // No ACK ever came: the dialog is dead (RFC 3261 13.3.1.4).
            sendBye();
            finish(CallStateKind::ENDED, Originator::system, ErrorCause{408, QStringLiteral("No ACK")});
            return;
        }
        if (!m_last2xx.isEmpty() && m_ua->m_transport && m_ua->m_transport->isConnected()) {
            Q_EMIT m_ua->wireMessage(true, m_last2xx);
            m_ua->m_transport->send(m_last2xx);
        }
        m_2xxInterval = qMin(m_2xxInterval * 2, 4000);
        m_2xxTimer.start(m_2xxInterval);
    });
}

SipCall::~SipCall()
{
    if (m_media) {
        m_media->disconnect(this);
        m_media->close();
        delete m_media;
    }
}

void SipCall::log(const QString &text) const
{
    if (m_ua)
        Q_EMIT m_ua->logLine(QStringLiteral("call %1: %2").arg(id(), text));
}

QList<SipHeader> SipCall::inviteHeaders() const
{
    return m_direction == CallDirection::INCOMING ? m_invite.headers : QList<SipHeader>();
}

std::optional<QString> SipCall::headerValue(const QString &name) const
{
    if (m_direction != CallDirection::INCOMING)
        return std::nullopt;
    const QByteArray key = name.toUtf8();
    if (!m_invite.hasHeader(key))
        return std::nullopt;
    return QString::fromUtf8(m_invite.header(key));
}

QByteArray SipCall::contactHeader() const
{
    return m_ua ? '<' + m_ua->contactUri() + '>' : QByteArray("<sip:invalid.invalid>");
}

void SipCall::report(CallStateKind kind, Originator originator, std::optional<ErrorCause> cause)
{
    m_lastState = kind;
    if (!m_ua)
        return;
    CallState state;
    state.state = kind;
    state.originator = originator;
    state.cause = cause;
    m_ua->reportCall(shared_from_this(), state);
}

void SipCall::finish(CallStateKind kind, Originator originator, std::optional<ErrorCause> cause)
{
    if (m_status == Status::Terminated)
        return;
    m_status = Status::Terminated;
    m_2xxTimer.stop();
    if (m_media) {
        m_media->disconnect(this);
        m_media->close();
    }
    auto self = shared_from_this();
    report(kind, originator, cause);
    if (m_ua)
        m_ua->releaseCall(this);
}

void SipCall::setupMedia()
{
    if (m_media || !m_ua || !m_ua->m_mediaFactory)
        return;
    m_media = m_ua->m_mediaFactory->createSession(m_options.pcConfig.value_or(PeerConnectionConfig{}), m_options.audioOnly, nullptr);
    connect(m_media, &MediaSession::localDescriptionReady, this, [this](const QByteArray &sdp) {
        const MediaStep step = std::exchange(m_mediaStep, MediaStep::None);
        switch (step) {
        case MediaStep::OfferForInvite:
            if (m_status != Status::Null)
                return;
            m_invite.body = sdp;
            sendInvite();
            break;
        case MediaStep::AnswerForInvite:
        case MediaStep::OfferIn200:
            if (m_status != Status::Answering)
                return;
            m_answerInAck = step == MediaStep::OfferIn200;
            m_last2xx.clear();
            {
                QList<SipHeader> headers{{"Contact", contactHeader()}, {"Allow", "INVITE,ACK,CANCEL,BYE,REFER,NOTIFY,OPTIONS,INFO,MESSAGE"},
                                         {"Supported", "replaces"}, {"Content-Type", "application/sdp"}};
                m_ua->reply(m_invite, 200, "OK", headers, sdp, m_localTag);
                const auto key = m_invite.topViaBranch() + "|INVITE";
                m_last2xx = m_ua->m_serverTransactions.value(key).lastResponse.serialize();
            }
            m_status = Status::WaitingForAck;
            m_2xxInterval = 500;
            m_2xxElapsed = 0;
            m_2xxTimer.start(m_2xxInterval);
            report(CallStateKind::ACCEPTED, Originator::local, ErrorCause{200, QStringLiteral("OK")});
            break;
        case MediaStep::OfferForReInvite: {
            if (m_status != Status::Confirmed) {
                m_reinvitePending = false;
                return;
            }
            SipMessage request = inDialogRequest("INVITE");
            request.addHeader("Contact", contactHeader());
            request.addHeader("Content-Type", "application/sdp");
            request.body = sdp;
            sendInDialog(request, [this](const SipMessage &r) { onReInviteResponse(r); });
            break;
        }
        case MediaStep::AnswerForReInvite: {
            if (m_status != Status::Confirmed || m_pendingReInvite.method.isEmpty())
                return;
            const SipMessage request = std::exchange(m_pendingReInvite, SipMessage());
            m_ua->reply(request, 200, "OK", {{"Contact", contactHeader()}, {"Content-Type", "application/sdp"}}, sdp);
            const bool wasHeld = m_remoteHold;
            m_remoteHold = m_reinviteRemoteHold;
            if (m_remoteHold != wasHeld)
                report(m_remoteHold ? CallStateKind::HOLD : CallStateKind::UNHOLD, Originator::remote);
            break;
        }
        case MediaStep::None:
            break;
        }
    });
    connect(m_media, &MediaSession::remoteStreamAdded, this, [this] {
        if (!m_streamReported && m_status != Status::Terminated) {
            m_streamReported = true;
            report(CallStateKind::STREAM, Originator::remote);
        }
    });
    connect(m_media, &MediaSession::failed, this, [this](const QString &reason) {
        log(QStringLiteral("media failed: %1").arg(reason));
        const MediaStep step = std::exchange(m_mediaStep, MediaStep::None);
        switch (step) {
        case MediaStep::OfferForInvite:
            finish(CallStateKind::FAILED, Originator::system, ErrorCause{0, QStringLiteral("WebRTC Error")});
            break;
        case MediaStep::AnswerForInvite:
        case MediaStep::OfferIn200:
            m_ua->reply(m_invite, 488, "Not Acceptable Here", {}, {}, m_localTag);
            finish(CallStateKind::FAILED, Originator::system, ErrorCause{488, QStringLiteral("Not Acceptable Here")});
            break;
        case MediaStep::AnswerForReInvite:
            if (!m_pendingReInvite.method.isEmpty())
                m_ua->reply(std::exchange(m_pendingReInvite, SipMessage()), 488, "Not Acceptable Here");
            break;
        case MediaStep::OfferForReInvite:
            m_reinvitePending = false;
            break;
        case MediaStep::None:
            // Media lost during an established call: the call cannot go on.
            if (m_status == Status::Confirmed) {
                sendBye();
                finish(CallStateKind::ENDED, Originator::system, ErrorCause{0, QStringLiteral("WebRTC Error")});
            }
            break;
        }
    });
}

// ---- outgoing

void SipCall::startOutgoing(const SipUri &target, const CallOptions &options, const QList<QByteArray> &extraHeaders)
{
    m_options = options;
    m_extraHeaders = extraHeaders;
    m_callId = SipUserAgent::randomToken(22);
    m_localTag = SipUserAgent::randomToken(10);
    m_localCseq = QRandomGenerator::global()->bounded(1, 10000);
    m_localIdentity.uri = m_ua->m_aor;
    m_localIdentity.displayName = m_ua->m_settings.displayName.toUtf8();
    m_remoteIdentity.uri = target;
    m_remoteTarget = target.toString();
    m_invite = SipMessage::request("INVITE", m_remoteTarget);
    report(CallStateKind::CALL_INITIATION, Originator::local);
    if (m_status != Status::Null)
        return;   // ended by a listener
    setupMedia();
    m_mediaStep = MediaStep::OfferForInvite;
    m_media->createOffer(MediaDirection::SendRecv);
}

void SipCall::sendInvite()
{
    if (!m_ua)
        return;
    SipMessage request = SipMessage::request("INVITE", m_remoteTarget);
    NameAddress from = m_localIdentity;
    from.params.set("tag", m_localTag);
    request.addHeader("From", from.toString());
    request.addHeader("To", m_remoteIdentity.toString());
    request.addHeader("Call-ID", m_callId);
    request.addHeader("CSeq", QByteArray::number(m_localCseq) + " INVITE");
    request.addHeader("Contact", contactHeader());
    request.addHeader("Allow", "INVITE,ACK,CANCEL,BYE,REFER,NOTIFY,OPTIONS,INFO,MESSAGE");
    request.addHeader("Supported", "replaces");
    for (const QByteArray &header : m_extraHeaders) {
        const qsizetype colon = header.indexOf(':');
        request.addHeader(header.left(colon).trimmed(), header.mid(colon + 1).trimmed());
    }
    if (m_inviteAuthAttempts == 0)
        m_ua->addCachedAuthorization(request);
    request.addHeader("Content-Type", "application/sdp");
    request.body = m_invite.body;
    m_invite = request;
    m_status = Status::InviteSent;
    m_provisionalReceived = false;
    const bool firstInvite = m_inviteAuthAttempts == 0;
    m_ua->sendRequest(request, [self = weak_from_this()](const SipMessage &response) {
        if (auto call = self.lock())
            call->onInviteResponse(response);
    });
    // sendRequest put our Via on the request; keep it for CANCEL.
    for (const auto &tx : std::as_const(m_ua->m_clientTransactions))
        if (tx.request.callId() == m_callId && tx.request.method == "INVITE" && tx.request.cseq() == m_localCseq)
            m_invite = tx.request;
    if (firstInvite)
        report(CallStateKind::CONNECTING, Originator::local);
}

void SipCall::onInviteResponse(const SipMessage &response)
{
    const int code = response.statusCode;
    const ErrorCause cause{code, QString::fromUtf8(response.reasonPhrase)};
    if (code < 200) {
        if (m_status != Status::InviteSent && m_status != Status::ProvisionalReceived)
            return;
        m_provisionalReceived = true;
        if (m_cancelPending) {
            sendCancel();
            return;
        }
        if (code > 100) {
            if (!response.toTag().isEmpty())
                m_remoteTag = response.toTag();
            m_status = Status::ProvisionalReceived;
            // Early media: a 183 (or 180) with the answer starts the media before the 200.
            if (!response.body.isEmpty() && !m_remoteAnswerApplied && m_media
                && response.header("Content-Type").toLower().startsWith("application/sdp")) {
                m_remoteAnswerApplied = true;
                m_media->setRemoteAnswer(response.body);
            }
            report(CallStateKind::PROGRESS, Originator::remote, cause);
        }
        return;
    }
    if (code < 300) {
        if (m_status == Status::Confirmed || m_status == Status::Terminated || m_cancelSent || m_cancelPending) {
            // Too late: acknowledge and end this dialog at once.
            const QByteArray savedTag = m_remoteTag;
            const QList<QByteArray> savedRoutes = m_routeSet;
            const QByteArray savedTarget = m_remoteTarget;
            m_remoteTag = response.toTag();
            m_routeSet.clear();
            for (const QByteArray &rr : response.headerValues("Record-Route"))
                m_routeSet.prepend(rr);
            if (auto contact = NameAddress::parse(response.header("Contact")))
                m_remoteTarget = contact->uri.toString();
            SipMessage ack = inDialogRequest("ACK");
            ack.setHeader("CSeq", QByteArray::number(response.cseq()) + " ACK");
            m_ua->sendRequest(ack, {});
            ++m_localCseq;
            SipMessage bye = inDialogRequest("BYE");
            m_ua->sendRequest(bye, {});
            if (m_status == Status::Confirmed) {
                m_remoteTag = savedTag;
                m_routeSet = savedRoutes;
                m_remoteTarget = savedTarget;
            } else if (m_status != Status::Terminated) {
                finish(CallStateKind::FAILED, Originator::local, ErrorCause{487, QStringLiteral("Canceled")});
            }
            return;
        }
        m_remoteTag = response.toTag();
        m_routeSet.clear();
        for (const QByteArray &rr : response.headerValues("Record-Route"))
            m_routeSet.prepend(rr);
        if (auto contact = NameAddress::parse(response.header("Contact")))
            m_remoteTarget = contact->uri.toString();
        if (auto to = response.to())
            m_remoteIdentity = NameAddress{to->displayName, to->uri, {}, false};
        m_status = Status::Confirmed;
        SipMessage ack = inDialogRequest("ACK");
        ack.setHeader("CSeq", QByteArray::number(response.cseq()) + " ACK");
        m_ua->sendRequest(ack, {});
        if (response.body.isEmpty() && !m_remoteAnswerApplied) {
            report(CallStateKind::ACCEPTED, Originator::remote, cause);
            sendBye();
            finish(CallStateKind::FAILED, Originator::system, ErrorCause{488, QStringLiteral("Missing SDP")});
            return;
        }
        // The answer of a reliable 18x and of the 200 are the same one (RFC 3261 13.2.1).
        if (m_media && !m_remoteAnswerApplied)
            m_media->setRemoteAnswer(response.body);
        m_remoteAnswerApplied = true;
        report(CallStateKind::ACCEPTED, Originator::remote, cause);
        if (m_status == Status::Confirmed)
            report(CallStateKind::CONFIRMED, Originator::local);
        return;
    }
    if ((code == 401 || code == 407) && m_inviteAuthAttempts < 1 && !m_cancelSent && !m_cancelPending
        && m_status != Status::Terminated) {
        SipMessage retry = m_invite;
        retry.removeHeader("Authorization");
        retry.removeHeader("Proxy-Authorization");
        if (m_ua->authorize(retry, response)) {
            ++m_inviteAuthAttempts;
            ++m_localCseq;
            m_invite.headers = retry.headers;
            // sendInvite rebuilds the headers; carry the credentials over.
            const QByteArray header = code == 407 ? "Proxy-Authorization" : "Authorization";
            const QByteArray credentials = retry.header(header);
            SipMessage request = SipMessage::request("INVITE", m_remoteTarget);
            NameAddress from = m_localIdentity;
            from.params.set("tag", m_localTag);
            request.addHeader("From", from.toString());
            request.addHeader("To", m_remoteIdentity.toString());
            request.addHeader("Call-ID", m_callId);
            request.addHeader("CSeq", QByteArray::number(m_localCseq) + " INVITE");
            request.addHeader("Contact", contactHeader());
            request.addHeader("Allow", "INVITE,ACK,CANCEL,BYE,REFER,NOTIFY,OPTIONS,INFO,MESSAGE");
            request.addHeader("Supported", "replaces");
            for (const QByteArray &h : m_extraHeaders) {
                const qsizetype colon = h.indexOf(':');
                request.addHeader(h.left(colon).trimmed(), h.mid(colon + 1).trimmed());
            }
            // The same request may be challenged by the registrar's realm and the proxy's.
            for (const char *name : {"Authorization", "Proxy-Authorization"})
                if (QByteArray(name) != header && m_invite.hasHeader(name))
                    request.addHeader(name, m_invite.header(name));
            request.addHeader(header, credentials);
            request.addHeader("Content-Type", "application/sdp");
            request.body = m_invite.body;
            m_status = Status::InviteSent;
            m_provisionalReceived = false;
            m_ua->sendRequest(request, [self = weak_from_this()](const SipMessage &r) {
                if (auto call = self.lock())
                    call->onInviteResponse(r);
            });
            for (const auto &tx : std::as_const(m_ua->m_clientTransactions))
                if (tx.request.callId() == m_callId && tx.request.method == "INVITE" && tx.request.cseq() == m_localCseq)
                    m_invite = tx.request;
            return;
        }
    }
    if (m_status == Status::Terminated)
        return;
    if (m_cancelSent || m_cancelPending) {
        finish(CallStateKind::FAILED, Originator::local, ErrorCause{487, QStringLiteral("Canceled")});
        return;
    }
    const bool local = code == 503 && response.reasonPhrase == "Connection Error";
    const bool timeout = code == 408 && response.reasonPhrase == "Request Timeout" && !response.hasHeader("Server")
        && response.topViaBranch() == m_invite.topViaBranch() && response.toTag().isEmpty() && response.body.isEmpty()
        && response.headerValues("Via") == m_invite.headerValues("Via");
    finish(CallStateKind::FAILED, (local || timeout) ? Originator::system : Originator::remote, cause);
}

void SipCall::sendCancel()
{
    if (m_cancelSent || !m_ua)
        return;
    m_cancelSent = true;
    m_cancelPending = false;
    SipMessage cancel = SipMessage::request("CANCEL", m_invite.requestUri);
    for (const QByteArray &route : m_invite.headerValues("Route"))
        cancel.addHeader("Route", route);
    cancel.addHeader("From", m_invite.header("From"));
    cancel.addHeader("To", m_invite.header("To"));
    cancel.addHeader("Call-ID", m_callId);
    cancel.addHeader("CSeq", QByteArray::number(m_invite.cseq()) + " CANCEL");
    cancel.addHeader("Max-Forwards", "70");
    // A CANCEL carries the INVITE's own Via (the same branch).
    const QByteArray via = m_invite.header("Via");
    SipMessage wire = cancel;
    wire.headers.prepend({"Via", via});
    if (!m_ua->m_settings.userAgent.isEmpty())
        wire.addHeader("User-Agent", m_ua->m_settings.userAgent.toUtf8());
    SipUserAgent::ClientTransaction tx;
    tx.request = wire;
    tx.timer = new QTimer;
    tx.timer->setSingleShot(true);
    const QByteArray branch = m_invite.topViaBranch();
    // CANCEL shares the INVITE's branch; keep its transaction under its own key.
    const QByteArray key = branch + "|CANCEL";
    QObject::connect(tx.timer, &QTimer::timeout, m_ua, [ua = m_ua, key] {
        if (ua) {
            auto it = ua->m_clientTransactions.find(key);
            if (it != ua->m_clientTransactions.end()) {
                it->timer->deleteLater();
                ua->m_clientTransactions.erase(it);
            }
        }
    });
    tx.timer->start(m_ua->m_settings.transactionTimeoutMs);
    m_ua->m_clientTransactions.insert(key, tx);
    m_ua->sendRaw(wire);
    // Without a final answer to the INVITE in time, the call ends here anyway.
    QTimer::singleShot(m_ua->m_settings.transactionTimeoutMs, this, [self = weak_from_this()] {
        if (auto call = self.lock(); call && call->m_status != Status::Terminated)
            call->finish(CallStateKind::FAILED, Originator::local, ErrorCause{487, QStringLiteral("Canceled")});
    });
}

void SipCall::onStray2xx(const SipMessage &response)
{
    if (m_status == Status::Confirmed && response.toTag() == m_remoteTag) {
        SipMessage ack = inDialogRequest("ACK");
        ack.setHeader("CSeq", QByteArray::number(response.cseq()) + " ACK");
        m_ua->sendRequest(ack, {});
    }
}

// ---- incoming

void SipCall::startIncoming(const SipMessage &invite, const std::shared_ptr<SipCall> &replaces)
{
    m_invite = invite;
    m_callId = invite.callId();
    m_remoteTag = invite.fromTag();
    m_localTag = SipUserAgent::randomToken(10);
    m_localCseq = QRandomGenerator::global()->bounded(1, 10000);
    m_remoteCseq = invite.cseq();
    if (auto from = invite.from())
        m_remoteIdentity = NameAddress{from->displayName, from->uri, {}, false};
    if (auto to = invite.to())
        m_localIdentity = NameAddress{to->displayName, to->uri, {}, false};
    if (auto contact = NameAddress::parse(invite.header("Contact")))
        m_remoteTarget = contact->uri.toString();
    m_routeSet = invite.headerValues("Record-Route");
    m_replacedCall = replaces;
    m_status = Status::InviteReceived;
    m_options = m_ua->defaultCallOptions(true);
    m_ua->reply(invite, 100, "Trying");
    report(CallStateKind::CALL_INITIATION, Originator::remote);
    if (m_status != Status::InviteReceived)
        return;   // refused by a listener
    if (replaces) {
        // RFC 3891: the replacing call is taken without alerting.
        CallOptions options = replaces->m_options;
        answer(options);
        return;
    }
    m_ua->reply(invite, 180, "Ringing", {{"Contact", contactHeader()}}, {}, m_localTag);
    m_status = Status::WaitingForAnswer;
    report(CallStateKind::PROGRESS, Originator::local, ErrorCause{180, QStringLiteral("Ringing")});
}

void SipCall::answer(const CallOptions &options)
{
    if (m_direction != CallDirection::INCOMING
        || (m_status != Status::WaitingForAnswer && m_status != Status::InviteReceived))
        throw SipError("SipCall::answer: invalid state");
    m_options = options;
    if (!m_options.pcConfig && m_ua)
        m_options.pcConfig = m_ua->defaultCallOptions(options.audioOnly).pcConfig;
    m_status = Status::Answering;
    setupMedia();
    if (m_invite.body.isEmpty()) {
        // An INVITE without an offer: our 200 offers and the ACK answers.
        m_mediaStep = MediaStep::OfferIn200;
        m_media->createOffer(MediaDirection::SendRecv);
        return;
    }
    const MediaDirection offered = sdpAudioDirection(m_invite.body);
    m_remoteHold = offered == MediaDirection::SendOnly || offered == MediaDirection::Inactive;
    m_mediaStep = MediaStep::AnswerForInvite;
    m_media->createAnswer(m_invite.body, answerDirection(offered, false));
}

void SipCall::onCancel()
{
    if (m_status != Status::InviteReceived && m_status != Status::WaitingForAnswer && m_status != Status::Answering)
        return;
    m_ua->reply(m_invite, 487, "Request Terminated", {}, {}, m_localTag);
    m_mediaStep = MediaStep::None;
    finish(CallStateKind::FAILED, Originator::remote, ErrorCause{487, QStringLiteral("Canceled")});
}

void SipCall::onAck(const SipMessage &ack)
{
    if (m_status == Status::WaitingForAck && ack.cseq() == m_invite.cseq()) {
        m_2xxTimer.stop();
        if (m_answerInAck) {
            m_answerInAck = false;
            if (ack.body.isEmpty()) {
                // Our offer was never answered: the session cannot carry media.
                m_status = Status::Confirmed;
                sendBye();
                finish(CallStateKind::FAILED, Originator::remote, ErrorCause{488, QStringLiteral("Missing SDP")});
                return;
            }
            if (m_media)
                m_media->setRemoteAnswer(ack.body);
        }
        m_status = Status::Confirmed;
        report(CallStateKind::CONFIRMED, Originator::remote);
        if (auto replaced = m_replacedCall.lock(); replaced && !replaced->isEnded()) {
            replaced->sendBye();
            replaced->finish(CallStateKind::ENDED, Originator::remote, ErrorCause{0, QStringLiteral("Replaced")});
        }
    }
}

// ---- in dialog

SipMessage SipCall::inDialogRequest(const QByteArray &method)
{
    SipMessage request = SipMessage::request(method, m_remoteTarget);
    for (const QByteArray &route : m_routeSet)
        request.addHeader("Route", route);
    NameAddress from = m_direction == CallDirection::OUTGOING ? m_localIdentity : m_localIdentity;
    from.params.set("tag", m_localTag);
    NameAddress to = m_remoteIdentity;
    if (!m_remoteTag.isEmpty())
        to.params.set("tag", m_remoteTag);
    request.addHeader("From", from.toString());
    request.addHeader("To", to.toString());
    request.addHeader("Call-ID", m_callId);
    if (method != "ACK")
        ++m_localCseq;
    request.addHeader("CSeq", QByteArray::number(m_localCseq) + ' ' + method);
    return request;
}

void SipCall::sendInDialog(SipMessage request, std::function<void(const SipMessage &)> onResponse, int authAttempt)
{
    if (!m_ua)
        return;
    m_ua->sendRequest(request, [self = weak_from_this(), request, onResponse, authAttempt](const SipMessage &response) mutable {
        auto call = self.lock();
        if (!call || !call->m_ua)
            return;
        if ((response.statusCode == 401 || response.statusCode == 407) && authAttempt == 0) {
            request.removeHeader("Via");
            if (call->m_ua->authorize(request, response)) {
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

void SipCall::sendBye()
{
    if (!m_ua)
        return;
    sendInDialog(inDialogRequest("BYE"), {});
}

void SipCall::onInDialogRequest(const SipMessage &request)
{
    if (request.cseq() <= m_remoteCseq && m_remoteCseq != 0 && request.method != "ACK") {
        m_ua->reply(request, 500, "Server Internal Error", {{"Retry-After", "1"}});
        return;
    }
    m_remoteCseq = request.cseq();
    if (request.method == "BYE") {
        m_ua->reply(request, 200, "OK");
        if (m_status == Status::Confirmed || m_status == Status::WaitingForAck)
            finish(CallStateKind::ENDED, Originator::remote, ErrorCause{0, QStringLiteral("BYE")});
        else if (m_status != Status::Terminated)
            finish(CallStateKind::FAILED, Originator::remote, ErrorCause{0, QStringLiteral("BYE")});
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
        m_ua->reply(request, 200, "OK");
        return;
    }
    m_ua->reply(request, 405, "Method Not Allowed", {{"Allow", "INVITE,ACK,CANCEL,BYE,REFER,NOTIFY,OPTIONS,INFO,MESSAGE"}});
}

void SipCall::onReInvite(const SipMessage &request)
{
    if (m_status != Status::Confirmed) {
        m_ua->reply(request, 491, "Request Pending", {{"Retry-After", "1"}});
        return;
    }
    if (m_reinvitePending || m_mediaStep != MediaStep::None) {
        m_ua->reply(request, 491, "Request Pending");
        return;
    }
    if (request.body.isEmpty()) {
        m_ua->reply(request, 488, "Not Acceptable Here");   // offerless re-INVITE not taken
        return;
    }
    if (auto contact = NameAddress::parse(request.header("Contact")))
        m_remoteTarget = contact->uri.toString();
    const MediaDirection offered = sdpAudioDirection(request.body);
    m_reinviteRemoteHold = offered == MediaDirection::SendOnly || offered == MediaDirection::Inactive;
    m_pendingReInvite = request;
    m_mediaStep = MediaStep::AnswerForReInvite;
    m_media->createAnswer(request.body, answerDirection(offered, m_localHold));
}

void SipCall::onRefer(const SipMessage &request)
{
    const auto referTo = NameAddress::parse(request.header("Refer-To"));
    if (!referTo || !referTo->uri.isValid() || !referTo->uri.opaque.isEmpty()) {
        m_ua->reply(request, 400, "Bad Request");
        return;
    }
    if (m_status != Status::Confirmed) {
        m_ua->reply(request, 603, "Decline");
        return;
    }
    m_ua->reply(request, 202, "Accepted", {{"Contact", contactHeader()}});
    m_referEventId = QByteArray::number(request.cseq());
    CallState state;
    state.state = CallStateKind::REFER;
    state.originator = Originator::remote;
    state.referTarget = QString::fromUtf8(referTo->uri.toString());
    m_lastState = CallStateKind::REFER;
    if (m_ua)
        m_ua->reportCall(shared_from_this(), state);
    sendReferNotify(100, QStringLiteral("Trying"), false);
    // Place the new call; a Replaces in the Refer-To becomes its Replaces header.
    SipUri target = referTo->uri;
    CallOptions options = m_options;
    options.extraHeaders.clear();
    if (!target.headers.isEmpty()) {
        for (const QByteArray &pair : target.headers.split('&')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0 && pair.left(eq).compare("Replaces", Qt::CaseInsensitive) == 0) {
                const QByteArray replaces = percentDecode(pair.mid(eq + 1));
                if (isSafeHeaderText(replaces))
                    options.extraHeaders.append(QStringLiteral("Replaces: ") + QString::fromUtf8(replaces));
            }
        }
        target.headers.clear();
    }
    if (request.hasHeader("Referred-By") && isSafeHeaderText(request.header("Referred-By")))
        options.extraHeaders.append(QStringLiteral("Referred-By: ") + QString::fromUtf8(request.header("Referred-By")));
    try {
        SipCallPtr next = m_ua->call(QString::fromUtf8(target.toString()), m_options.audioOnly, options);
        std::weak_ptr<SipCall> weakSelf = weak_from_this();
        auto conn = std::make_shared<QMetaObject::Connection>();
        *conn = connect(m_ua, &SipUserAgent::callStateChanged, this,
                        [weakSelf, next = std::weak_ptr<SipCall>(next), conn](const SipCallPtr &call, const CallState &s) {
                            auto self = weakSelf.lock();
                            if (!self || call != next.lock())
                                return;
                            if (s.state == CallStateKind::PROGRESS && s.cause) {
                                self->sendReferNotify(s.cause->code, s.cause->reason, false);
                            } else if (s.state == CallStateKind::ACCEPTED) {
                                self->sendReferNotify(200, QStringLiteral("OK"), true);
                                QObject::disconnect(*conn);
                            } else if (s.state == CallStateKind::FAILED || s.state == CallStateKind::ENDED) {
                                const int code = s.cause && s.cause->code >= 300 ? s.cause->code : 503;
                                self->sendReferNotify(code, s.cause && s.cause->code >= 300 ? s.cause->reason : QStringLiteral("Service Unavailable"), true);
                                QObject::disconnect(*conn);
                            }
                        });
    } catch (const SipError &error) {
        log(QStringLiteral("refer: %1").arg(QString::fromUtf8(error.what())));
        sendReferNotify(503, QStringLiteral("Service Unavailable"), true);
    }
}

void SipCall::sendReferNotify(int code, const QString &reason, bool final)
{
    if (m_status != Status::Confirmed || !m_ua)
        return;
    SipMessage notify = inDialogRequest("NOTIFY");
    notify.addHeader("Contact", contactHeader());
    notify.addHeader("Event", "refer;id=" + m_referEventId);
    notify.addHeader("Subscription-State", final ? "terminated;reason=noresource" : "active;expires=60");
    notify.addHeader("Content-Type", "message/sipfrag;version=2.0");
    notify.body = "SIP/2.0 " + QByteArray::number(code) + ' ' + reason.toUtf8() + "\r\n";
    sendInDialog(notify, {});
}

void SipCall::onNotify(const SipMessage &request)
{
    const QByteArray event = request.header("Event");
    if (!event.trimmed().toLower().startsWith("refer")) {
        m_ua->reply(request, 489, "Bad Event");
        return;
    }
    const qsizetype semi = event.indexOf(';');
    const QByteArray id = SipParams::parse(semi >= 0 ? QByteArrayView(event).sliced(semi) : QByteArrayView()).value("id");
    ReferSubscriber *subscriber = nullptr;
    QList<ReferSubscriber *> active;
    for (ReferSubscriber *s : std::as_const(m_subscribers)) {
        if (s->isTerminated())
            continue;
        active.append(s);
        if (id.isEmpty() || s->eventId() == id)
            subscriber = s;
    }
    // A REFER resent with credentials got a new CSeq; with one subscription
    // open there is no doubt which one the report is about.
    if (!subscriber && active.size() == 1)
        subscriber = active.first();
    if (!subscriber) {
        m_ua->reply(request, 481);
        return;
    }
    m_ua->reply(request, 200, "OK");
    const bool terminated = request.header("Subscription-State").trimmed().toLower().startsWith("terminated");
    subscriber->onNotify(request.body, terminated);
}

// ---- controls

void SipCall::terminate(int statusCode, const QString &reason)
{
    if (!m_ua)
        throw SipError("SipCall::terminate: user agent gone");
    if (!reason.isEmpty() && !isSafeHeaderText(reason.toUtf8()))
        throw SipError("SipCall::terminate: invalid reason");
    switch (m_status) {
    case Status::Null:
        // Still building the offer: nothing was sent yet.
        m_mediaStep = MediaStep::None;
        finish(CallStateKind::FAILED, Originator::local, ErrorCause{487, QStringLiteral("Canceled")});
        return;
    case Status::InviteSent:
    case Status::ProvisionalReceived:
        if (m_provisionalReceived)
            sendCancel();
        else
            m_cancelPending = true;
        return;
    case Status::InviteReceived:
    case Status::WaitingForAnswer:
    case Status::Answering: {
        const int code = (statusCode >= 300 && statusCode < 700) ? statusCode : 480;
        const QByteArray phrase = reason.isEmpty() ? reasonPhraseFor(code) : reason.toUtf8();
        m_ua->reply(m_invite, code, phrase, {}, {}, m_localTag);
        m_mediaStep = MediaStep::None;
        finish(CallStateKind::FAILED, Originator::local, ErrorCause{code, QString::fromUtf8(phrase)});
        return;
    }
    case Status::WaitingForAck:
    case Status::Confirmed:
        sendBye();
        finish(CallStateKind::ENDED, Originator::local, ErrorCause{0, QStringLiteral("BYE")});
        return;
    case Status::Canceled:
    case Status::Terminated:
        throw SipError("SipCall::terminate: call already ended");
    }
}

void SipCall::terminateForStop()
{
    switch (m_status) {
    case Status::InviteSent:
    case Status::ProvisionalReceived:
        if (m_provisionalReceived)
            sendCancel();
        break;
    case Status::InviteReceived:
    case Status::WaitingForAnswer:
    case Status::Answering:
        m_ua->reply(m_invite, 480, "Temporarily Unavailable", {}, {}, m_localTag);
        break;
    case Status::WaitingForAck:
    case Status::Confirmed:
        sendBye();
        break;
    default:
        break;
    }
    finish(CallStateKind::ENDED, Originator::local, ErrorCause{0, QStringLiteral("User agent stopped")});
}

void SipCall::sendReInvite(MediaDirection direction)
{
    m_reinvitePending = true;
    m_mediaStep = MediaStep::OfferForReInvite;
    m_media->createOffer(direction);
}

bool SipCall::hold()
{
    if (m_status != Status::Confirmed || m_localHold || m_reinvitePending || m_mediaStep != MediaStep::None || !m_media)
        return false;
    m_pendingHoldTarget = true;
    sendReInvite(MediaDirection::SendOnly);
    return true;
}

bool SipCall::unhold()
{
    if (m_status != Status::Confirmed || !m_localHold || m_reinvitePending || m_mediaStep != MediaStep::None || !m_media)
        return false;
    m_pendingHoldTarget = false;
    sendReInvite(MediaDirection::SendRecv);
    return true;
}

void SipCall::onReInviteResponse(const SipMessage &response)
{
    if (response.statusCode < 200)
        return;
    m_reinvitePending = false;
    if (m_status != Status::Confirmed)
        return;
    if (response.statusCode < 300) {
        SipMessage ack = inDialogRequest("ACK");
        ack.setHeader("CSeq", QByteArray::number(response.cseq()) + " ACK");
        m_ua->sendRequest(ack, {});
        if (auto contact = NameAddress::parse(response.header("Contact")))
            m_remoteTarget = contact->uri.toString();
        if (!response.body.isEmpty() && m_media)
            m_media->setRemoteAnswer(response.body);
        m_localHold = m_pendingHoldTarget;
        report(m_localHold ? CallStateKind::HOLD : CallStateKind::UNHOLD, Originator::local);
        return;
    }
    if (response.statusCode == 481 || response.statusCode == 408) {
        // The dialog is gone (RFC 3261 14.1).
        sendBye();
        finish(CallStateKind::ENDED, Originator::remote, ErrorCause{response.statusCode, QString::fromUtf8(response.reasonPhrase)});
        return;
    }
    if (response.statusCode == 491) {
        // Glare: try again after a random pause (RFC 3261 14.1).
        const int delay = QRandomGenerator::global()->bounded(2100, 4000);
        const bool target = m_pendingHoldTarget;
        QTimer::singleShot(delay, this, [self = weak_from_this(), target] {
            auto call = self.lock();
            if (call && call->m_status == Status::Confirmed && call->m_localHold != target && !call->m_reinvitePending)
                target ? call->hold() : call->unhold();
        });
        return;
    }
    log(QStringLiteral("re-INVITE refused: %1").arg(response.statusCode));
}

void SipCall::mute(bool audio, bool video)
{
    if (isEnded())
        throw SipError("SipCall::mute: call ended");
    if (audio && !m_muted) {
        m_muted = true;
        if (m_media)
            m_media->setMuted(true);
        CallState state;
        state.state = CallStateKind::MUTED;
        state.originator = Originator::local;
        state.audio = audio;
        state.video = video;
        m_lastState = CallStateKind::MUTED;
        if (m_ua)
            m_ua->reportCall(shared_from_this(), state);
    }
}

void SipCall::unmute(bool audio, bool video)
{
    if (isEnded())
        throw SipError("SipCall::unmute: call ended");
    if (audio && m_muted) {
        m_muted = false;
        if (m_media)
            m_media->setMuted(false);
        CallState state;
        state.state = CallStateKind::UNMUTED;
        state.originator = Originator::local;
        state.audio = audio;
        state.video = video;
        m_lastState = CallStateKind::UNMUTED;
        if (m_ua)
            m_ua->reportCall(shared_from_this(), state);
    }
}

bool SipCall::sendDtmf(const QString &tones, int durationMs, int gapMs)
{
    static const QString allowed = QStringLiteral("0123456789*#ABCDabcd");
    if (tones.isEmpty())
        return false;
    for (QChar c : tones)
        if (!allowed.contains(c))
            throw SipError("SipCall::sendDtmf: invalid tone");
    if (m_status != Status::Confirmed || !m_media)
        return false;
    return m_media->sendDtmf(tones.toUpper(), qBound(40, durationMs, 6000), qBound(40, gapMs, 6000));
}

ReferSubscriber *SipCall::refer(const QString &target, const std::optional<ReplacesTarget> &replaces,
                                const QStringList &extraHeaders)
{
    if (m_status != Status::Confirmed || !m_ua)
        throw SipError("SipCall::refer: call not established");
    SipUri uri = m_ua->normaliseTarget(target);
    if (replaces) {
        for (const QString &part : {replaces->callId, replaces->fromTag, replaces->toTag})
            if (part.isEmpty() || !isSafeHeaderText(part.toUtf8()))
                throw SipError("SipCall::refer: invalid Replaces data");
        const QByteArray value = replaces->callId.toUtf8() + ";to-tag=" + replaces->toTag.toUtf8()
            + ";from-tag=" + replaces->fromTag.toUtf8();
        uri.headers = "Replaces=" + percentEncode(value, "-_.!~*'()");
    }
    SipMessage request = inDialogRequest("REFER");
    request.addHeader("Refer-To", '<' + uri.toString() + '>');
    request.addHeader("Contact", contactHeader());
    for (const QString &header : extraHeaders) {
        const QByteArray text = header.toUtf8();
        const qsizetype colon = text.indexOf(':');
        if (colon <= 0 || !isSafeHeaderText(text))
            throw SipError("SipCall::refer: invalid extra header");
        request.addHeader(text.left(colon).trimmed(), text.mid(colon + 1).trimmed());
    }
    auto *subscriber = new ReferSubscriber(this);
    subscriber->setEventId(QByteArray::number(m_localCseq));
    m_subscribers.append(subscriber);
    QPointer<ReferSubscriber> guard(subscriber);
    sendInDialog(request, [guard](const SipMessage &response) {
        if (guard && response.statusCode >= 200)
            guard->onReferResponse(response.statusCode, QString::fromUtf8(response.reasonPhrase));
    });
    return subscriber;
}

} // namespace telvana::sip
