// An outgoing call: the INVITE, its answers, credentials and CANCEL.

#include "sip/digest_auth.h"
#include "sip/sip_call.h"
#include "sip/sip_tokens.h"

#include <QRandomGenerator>

namespace telvana::sip
{

// Sets up the identity of the call and asks the media layer for an offer; no INVITE leaves here.
// sendInvite() does that, with the SDP from the body of m_invite. Needs a host and a call still in
// Status::Null, since another status after the first report reads as ended.
void SipCall::startOutgoing(const SipUri &target, const CallOptions &options, const QList<QByteArray> &extraHeaders)
{
    m_options = options;
    m_extraHeaders = extraHeaders;
    m_callId = randomToken(22);
    m_localTag = randomToken(10);
    m_localCseq = QRandomGenerator::global()->bounded(1, 10000);
    m_localIdentity.uri = m_host->accountUri();
    m_localIdentity.displayName = m_host->settings().displayName.toUtf8();
    m_remoteIdentity.uri = target;
    m_remoteTarget = target.toString();
    m_invite = SipMessage::request("INVITE", m_remoteTarget);
    report(CallStateKind::CALL_INITIATION, Originator::local);
    if (m_status != Status::Null)
        return; // ended by a listener
    setupMedia();
    beginMediaStep(MediaStep::OfferForInvite);
    m_media->createOffer(MediaDirection::SendRecv);
}

// Serves the first INVITE, the retry with credentials and the redirect alike, so a caller changes
// m_localCseq and m_remoteTarget before calling it. A redirect changes just the Request-URI; To
// keeps the party first called.
InviteRequest SipCall::inviteRequest() const
{
    InviteRequest invite;
    invite.target = m_remoteTarget;
    invite.from = m_localIdentity;
    invite.fromTag = m_localTag;
    invite.to = m_remoteIdentity;
    invite.callId = m_callId;
    invite.cseq = m_localCseq;
    invite.contact = contactHeader();
    invite.extraHeaders = m_extraHeaders;
    // The SDP comes from the last INVITE, so a retry repeats the same offer; m_invite therefore
    // has to keep its body.
    invite.sdp = m_invite.body;
    return invite;
}

void SipCall::sendInvite()
{
    if (!m_host)
        return;
    SipMessage request = inviteRequest().build();
    if (m_inviteAuthAttempts == 0)
        m_host->addCachedAuthorization(request);
    m_status = Status::InviteSent;
    m_provisionalReceived = false;
    const bool firstInvite = m_inviteAuthAttempts == 0;
    // Kept as sent (with our Via) for a CANCEL.
    m_invite = m_host->sendRequest(request, [self = weak_from_this()](const SipMessage &response) {
        // The handler holds a weak pointer: a waiting request does not keep the call alive, and an
        // answer after its destruction is dropped.
        if (auto call = self.lock())
            call->onInviteResponse(response);
    });
    if (firstInvite)
        report(CallStateKind::CONNECTING, Originator::local);
}

namespace
{

// At most this many realms may challenge one INVITE (our proxy and those
// further along the path).
constexpr int kMaxInviteRealms = 3;

// The realm a 401 or 407 challenges ("" when it names none).
QByteArray challengedRealm(const SipMessage &challenge)
{
    const QByteArray header = challenge.statusCode == 407 ? "Proxy-Authenticate" : "WWW-Authenticate";
    // The first value that parses as a digest challenge decides. The prefix keeps apart a proxy
    // and a server that share a realm name: realm "office" gives "proxy|office" for a 407 and
    // "www|office" for a 401, which count as two realms.
    for (const QByteArray &value : challenge.headerValues(header)) {
        if (const auto digest = DigestChallenge::parse(value))
            return (challenge.statusCode == 407 ? QByteArray("proxy|") : QByteArray("www|")) + digest->realm;
    }
    return {};
}

} // namespace

// Answers false when no new INVITE was sent; the caller then lets the 401 or 407 end the call.
bool SipCall::retryInviteWithCredentials(const SipMessage &challenge)
{
    // One round per realm: a realm that challenges again refused what we
    // sent it. The credentials of every realm that challenged go together.
    const QByteArray realm = challengedRealm(challenge);
    if (realm.isEmpty())
        return false;
    for (const auto &[known, message] : std::as_const(m_inviteChallenges)) {
        if (known == realm)
            return false;
    }
    if (m_inviteChallenges.size() >= kMaxInviteRealms)
        return false;
    m_inviteChallenges.append({ realm, challenge });
    // The retry keeps Call-ID and From tag, but as a new request it needs a higher CSeq.
    ++m_localCseq;
    InviteRequest invite = inviteRequest();
    const SipMessage request = invite.build();
    for (const auto &[known, message] : std::as_const(m_inviteChallenges)) {
        // Each challenge is answered on its own copy without credentials, so the header read back
        // below belongs to this challenge and not to another realm.
        SipMessage scratch = request;
        scratch.removeHeader("Authorization");
        scratch.removeHeader("Proxy-Authorization");
        if (!m_host->authorize(scratch, message))
            return false;
        const QByteArray header = message.statusCode == 407 ? "Proxy-Authorization" : "Authorization";
        invite.credentials.append({ header, scratch.header(header) });
    }
    ++m_inviteAuthAttempts;
    m_status = Status::InviteSent;
    m_provisionalReceived = false;
    m_invite = m_host->sendRequest(invite.build(), [self = weak_from_this()](const SipMessage &r) {
        if (auto call = self.lock())
            call->onInviteResponse(r);
    });
    return true;
}

bool SipCall::followRedirect(const SipMessage &response)
{
    // A 3xx is followed once, to the first SIP or SIPS contact it names
    // (RFC 3261 8.1.3.4): the same call, a new INVITE to the new target.
    if (m_redirected)
        return false;
    for (const QByteArray &value : response.headerValues("Contact")) {
        const auto contact = NameAddress::parse(value);
        if (!contact || !contact->uri.isValid() || (contact->uri.scheme != "sip" && contact->uri.scheme != "sips"))
            continue;
        SipUri target = contact->uri;
        // Headers embedded in a contact URI (after the "?") are not allowed in a Request-URI.
        target.headers.clear();
        m_redirected = true;
        log(QStringLiteral("redirected (%1) to %2").arg(response.statusCode).arg(QString::fromUtf8(target.toString())));
        m_remoteTarget = target.toString();
        m_remoteTag.clear();
        // The new target starts with a fresh count: it may challenge a realm that the old one has
        // used already.
        m_inviteChallenges.clear();
        m_inviteAuthAttempts = 0;
        ++m_localCseq;
        SipMessage request = inviteRequest().build();
        m_host->addCachedAuthorization(request);
        m_status = Status::InviteSent;
        m_provisionalReceived = false;
        m_invite = m_host->sendRequest(request, [self = weak_from_this()](const SipMessage &r) {
            if (auto call = self.lock())
                call->onInviteResponse(r);
        });
        return true;
    }
    return false;
}

void SipCall::acknowledgeAndEndLateDialog(const SipMessage &response)
{
    // A 2xx that came too late (the call was cancelled or another branch
    // answered first): acknowledge it and end that dialog at once.
    const QByteArray savedTag = m_remoteTag;
    const QList<QByteArray> savedRoutes = m_routeSet;
    const QByteArray savedTarget = m_remoteTarget;
    // The dialog members hold the late dialog while its ACK and BYE are built; a confirmed call
    // gets its own values back below.
    m_remoteTag = response.toTag();
    m_routeSet.clear();
    // The calling side uses the Record-Route values in reverse: p1, p2 in the answer become the
    // route set p2, p1.
    for (const QByteArray &rr : response.headerValues("Record-Route"))
        m_routeSet.prepend(rr);
    if (auto contact = NameAddress::parse(response.header("Contact")))
        m_remoteTarget = contact->uri.toString();
    SipMessage ack = inDialogRequest("ACK");
    // An ACK carries the CSeq number of the INVITE it confirms, not the current m_localCseq. The
    // BYE is a new request and takes the next number.
    ack.setHeader("CSeq", QByteArray::number(response.cseq()) + " ACK");
    m_host->sendRequest(ack, {});
    ++m_localCseq;
    m_host->sendRequest(inDialogRequest("BYE"), {});
    if (m_status == Status::Confirmed) {
        m_remoteTag = savedTag;
        m_routeSet = savedRoutes;
        m_remoteTarget = savedTarget;
    } else if (m_status != Status::Terminated) {
        finish(CallStateKind::FAILED, Originator::local, ErrorCause { 487, QStringLiteral("Canceled") });
    }
}

// The order of the checks counts: a 2xx is acknowledged even after a cancel or the end of the
// call, credentials and redirects are tried just while no cancel is under way, and a failure that
// gets past them ends the call.
void SipCall::onInviteResponse(const SipMessage &response)
{
    if (!m_host)
        return;
    const int code = response.statusCode;
    const ErrorCause cause { code, QString::fromUtf8(response.reasonPhrase) };
    if (code < 200) {
        if (m_status != Status::InviteSent && m_status != Status::ProvisionalReceived)
            return;
        m_provisionalReceived = true;
        // A CANCEL has to wait for a provisional answer (RFC 3261 9.1). A plain 100 is enough, so
        // this stands before the check that keeps 100 out of the progress reports.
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
                // Marks the answer as used, so that SDP in a later 18x or in the 200 is not
                // applied a second time.
                m_remoteAnswerApplied = true;
                m_media->setRemoteAnswer(response.body);
            }
            report(CallStateKind::PROGRESS, Originator::remote, cause);
        }
        return;
    }
    if (code < 300) {
        if (m_status == Status::Confirmed || m_status == Status::Terminated || m_cancelSent || m_cancelPending) {
            acknowledgeAndEndLateDialog(response);
            return;
        }
        m_remoteTag = response.toTag();
        m_routeSet.clear();
        for (const QByteArray &rr : response.headerValues("Record-Route"))
            m_routeSet.prepend(rr);
        if (auto contact = NameAddress::parse(response.header("Contact")))
            m_remoteTarget = contact->uri.toString();
        if (auto to = response.to())
            m_remoteIdentity = NameAddress { to->displayName, to->uri, {}, false };
        m_status = Status::Confirmed;
        SipMessage ack = inDialogRequest("ACK");
        ack.setHeader("CSeq", QByteArray::number(response.cseq()) + " ACK");
        m_host->sendRequest(ack, {});
        // A 2xx needs its ACK even when it brings no SDP, so the call is ended after that, with a
        // BYE; the 488 is the cause given to listeners. An empty 200 is fine when early media
        // already brought the answer.
        if (response.body.isEmpty() && !m_remoteAnswerApplied) {
            report(CallStateKind::ACCEPTED, Originator::remote, cause);
            sendBye();
            finish(CallStateKind::FAILED, Originator::system, ErrorCause { 488, QStringLiteral("Missing SDP") });
            return;
        }
        // The answer of a reliable 18x and of the 200 are the same one (RFC 3261 13.2.1).
        if (m_media && !m_remoteAnswerApplied)
            m_media->setRemoteAnswer(response.body);
        m_remoteAnswerApplied = true;
        report(CallStateKind::ACCEPTED, Originator::remote, cause);
        // A listener may have ended the call during the ACCEPTED report.
        if (m_status == Status::Confirmed)
            report(CallStateKind::CONFIRMED, Originator::local);
        return;
    }
    if ((code == 401 || code == 407) && !m_cancelSent && !m_cancelPending && m_status != Status::Terminated) {
        if (retryInviteWithCredentials(response))
            return;
    }
    if (m_status == Status::Terminated)
        return;
    // After a cancel, a failure answer is reported as our own 487 whatever its code, for example a
    // 486 that crossed the CANCEL.
    if (m_cancelSent || m_cancelPending) {
        finish(CallStateKind::FAILED, Originator::local, ErrorCause { 487, QStringLiteral("Canceled") });
        return;
    }
    if (code >= 300 && code < 400 && followRedirect(response))
        return;
    const bool local = code == 503 && response.reasonPhrase == "Connection Error";
    // A 408 counts as our own time-out when it is a bare echo of the INVITE: same Via values, no
    // To tag, no Server, no body. A 408 with a To tag, for instance, is put down to the remote
    // side.
    const bool timeout = code == 408 && response.reasonPhrase == "Request Timeout" && !response.hasHeader("Server")
        && response.topViaBranch() == m_invite.topViaBranch() && response.toTag().isEmpty() && response.body.isEmpty()
        && response.headerValues("Via") == m_invite.headerValues("Via");
    finish(CallStateKind::FAILED, (local || timeout) ? Originator::system : Originator::remote, cause);
}

void SipCall::sendCancel()
{
    if (m_cancelSent || !m_host)
        return;
    m_cancelSent = true;
    m_cancelPending = false;
    m_host->sendCancel(m_invite);
    // Without a final answer to the INVITE in time, the call ends here anyway.
    QTimer::singleShot(m_host->settings().transactionTimeoutMs, this, [self = weak_from_this()] {
        if (auto call = self.lock(); call && call->m_status != Status::Terminated)
            call->finish(CallStateKind::FAILED, Originator::local, ErrorCause { 487, QStringLiteral("Canceled") });
    });
}

// The peer repeats its 2xx until an ACK reaches it, so the ACK is sent anew and the state of the
// call stays as it is. The tag check leaves out answers from other branches.
void SipCall::onStray2xx(const SipMessage &response)
{
    if (m_status == Status::Confirmed && response.toTag() == m_remoteTag && m_host) {
        SipMessage ack = inDialogRequest("ACK");
        ack.setHeader("CSeq", QByteArray::number(response.cseq()) + " ACK");
        m_host->sendRequest(ack, {});
    }
}

} // namespace telvana::sip
