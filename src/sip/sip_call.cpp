// The call's core: its reports, its media steps and the controls of the API.
// The outgoing and incoming starts and the in-dialog requests have files of their own.

#include "sip/sip_call.h"

#include "sip/refer_subscriber.h"
#include "sip/sdp_direction.h"

#include <QPointer>
#include <QRandomGenerator>

namespace telvana::sip
{

SipCall::SipCall(SipCallHost *host, CallDirection direction)
    : m_host(host)
    , m_direction(direction)
{
    // Resends the 200 until the ACK arrives. The wait doubles up to 4000 ms: starting at 500 it
    // would run 500, 1000, 2000, 4000, 4000.
    m_2xxTimer.setSingleShot(true);
    connect(&m_2xxTimer, &QTimer::timeout, this, [this] {
        if (m_status != Status::WaitingForAck || !m_host)
            return;
        m_2xxElapsed += m_2xxInterval;
        if (m_2xxElapsed >= m_host->settings().transactionTimeoutMs) {
            // No ACK ever came: the dialog is dead (RFC 3261 13.3.1.4).
            sendBye();
            finish(CallStateKind::ENDED, Originator::system, ErrorCause { 408, QStringLiteral("No ACK") });
            return;
        }
        if (!m_last2xx.isEmpty())
            m_host->resend(m_last2xx);
        m_2xxInterval = qMin(m_2xxInterval * 2, 4000);
        m_2xxTimer.start(m_2xxInterval);
    });
    m_ringingTimer.setSingleShot(true);
    connect(&m_ringingTimer, &QTimer::timeout, this, &SipCall::onRingingTimeout);
    // A media step the engine never finishes must not leave the call waiting
    // for ever (a re-INVITE never sent, the call stuck on hold): it fails the
    // way a failure reported by the engine does.
    m_mediaStepTimer.setSingleShot(true);
    connect(&m_mediaStepTimer, &QTimer::timeout, this, [this] {
        if (m_mediaStep == MediaStep::None || m_status == Status::Terminated)
            return;
        onMediaFailed(QStringLiteral("no local description within %1 ms").arg(m_mediaStepTimer.interval()));
    });
}

// finish() cannot be used here: it calls shared_from_this(), which throws once the last shared_ptr
// is gone. A call destroyed without finish() therefore reports no end state.
SipCall::~SipCall()
{
    releasePreparedSlot();
    if (m_media) {
        // Disconnected before close() so that no slot runs on a call being destroyed. The session
        // was created without a parent, so the call has to delete it.
        m_media->disconnect(this);
        m_media->close();
        delete m_media;
    }
}

void SipCall::log(const QString &text) const
{
    if (m_host)
        m_host->writeLog(QStringLiteral("call %1: %2").arg(id(), text));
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

QByteArray SipCall::receivedInviteBranch() const
{
    return m_direction == CallDirection::INCOMING ? m_invite.topViaBranch() : QByteArray();
}

QByteArray SipCall::contactHeader() const
{
    return m_host ? '<' + m_host->contactUri() + '>' : QByteArray("<sip:invalid.invalid>");
}

void SipCall::report(CallStateKind kind, Originator originator, std::optional<ErrorCause> cause)
{
    CallState state;
    state.state = kind;
    state.originator = originator;
    state.cause = cause;
    deliver(state);
}

// The call must be owned by a shared_ptr here. `self` keeps it alive through reportCall(), so that
// stateReported() is still emitted on a live object should the host let go of the call there.
void SipCall::deliver(const CallState &state)
{
    m_lastState = state.state;
    if (!m_host)
        return;
    auto self = shared_from_this();
    m_host->reportCall(self, state);
    Q_EMIT stateReported(state);
}

// Ends the call once: the status changes before anything else, so a nested call made by a listener
// returns at the top. The timers stop and the session is disconnected before the report, so that
// neither can act on an ended call. No BYE or response is sent from here, so that has to happen
// before.
void SipCall::finish(CallStateKind kind, Originator originator, std::optional<ErrorCause> cause)
{
    if (m_status == Status::Terminated)
        return;
    m_status = Status::Terminated;
    m_2xxTimer.stop();
    m_ringingTimer.stop();
    m_mediaStepTimer.stop();
    releasePreparedSlot();
    if (m_media) {
        // The session is closed but not deleted, because finish() can run inside a slot of the
        // session's own signal, such as mediaLost(). The destructor deletes it.
        m_media->disconnect(this);
        m_media->close();
    }
    auto self = shared_from_this();
    CallState end;
    end.state = kind;
    end.originator = originator;
    end.cause = cause;
    m_endReport = end;
    report(kind, originator, cause);
    // The host is checked again because report() runs code outside this class.
    if (m_host)
        m_host->releaseCall(this);
}

// ---- media

void SipCall::setupMedia()
{
    if (m_media || !m_host || !m_host->mediaFactory())
        return;
    m_media = m_host->mediaFactory()->createSession(
        m_options.pcConfig.value_or(PeerConnectionConfig {}), m_options.audioOnly, nullptr);
    connect(m_media, &MediaSession::mediaLost, this, [this] {
        if (m_status != Status::Confirmed)
            return;
        log(QStringLiteral("no media from the far end: ending the call"));
        sendBye();
        finish(CallStateKind::ENDED, Originator::system, ErrorCause { 0, QStringLiteral("No media") });
    });
    connect(m_media, &MediaSession::localDescriptionReady, this, &SipCall::onLocalDescription);
    connect(m_media, &MediaSession::remoteStreamAdded, this, [this] {
        if (!m_streamReported && m_status != Status::Terminated) {
            m_streamReported = true;
            report(CallStateKind::STREAM, Originator::remote);
        }
    });
    connect(m_media, &MediaSession::failed, this, &SipCall::onMediaFailed);
}

// Call this before createOffer() or createAnswer(): a description emitted from inside those calls
// would otherwise find no step and be dropped. A limit of 0 or less leaves the step without a
// time-out.
void SipCall::beginMediaStep(MediaStep step)
{
    m_mediaStep = step;
    const int limit = m_host ? m_host->settings().mediaStepTimeoutMs : 0;
    if (limit > 0)
        m_mediaStepTimer.start(limit);
}

// Continues whatever the description was built for. The step is taken out of m_mediaStep first, so
// one description serves one step, and the status is checked again because the call may have moved
// on while the engine worked.
void SipCall::onLocalDescription(const QByteArray &sdp)
{
    if (!m_host)
        return;
    m_mediaStepTimer.stop();
    const MediaStep step = std::exchange(m_mediaStep, MediaStep::None);
    switch (step) {
    case MediaStep::OfferForInvite:
        if (m_status != Status::Null)
            return;
        m_invite.body = sdp;
        sendInvite();
        break;
    case MediaStep::AnswerForInvite:
    // The INVITE came without an offer, so the 200 carries ours and the answer is due in the ACK.
    case MediaStep::OfferIn200:
        if (m_status != Status::Answering)
            return;
        sendAnswer200(sdp, step == MediaStep::OfferIn200);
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
        // An empty method means that no re-INVITE waits for an answer; taking the request out
        // restores that mark, so it is answered once.
        const SipMessage request = std::exchange(m_pendingReInvite, SipMessage());
        m_host->reply(
            request, 200, "OK", { { "Contact", contactHeader() }, { "Content-Type", "application/sdp" } }, sdp);
        // The far end's hold state takes effect only after the 200 is sent, and only a change is
        // reported: a re-INVITE that keeps the hold state stays silent.
        const bool wasHeld = m_remoteHold;
        m_remoteHold = m_reinviteRemoteHold;
        if (m_remoteHold != wasHeld)
            report(m_remoteHold ? CallStateKind::HOLD : CallStateKind::UNHOLD, Originator::remote);
        break;
    }
    case MediaStep::None:
        break;
    }
}

void SipCall::onMediaFailed(const QString &reason)
{
    if (m_mediaPrepared && m_mediaStep == MediaStep::None
        && (m_status == Status::InviteReceived || m_status == Status::WaitingForAnswer)) {
        // Only the preparation failed: answering builds the media anew.
        dropPreparedMedia(QStringLiteral("prepared media failed: %1").arg(reason));
        return;
    }
    if (m_mediaPrepared && m_mediaStep == MediaStep::AnswerForInvite && m_status == Status::Answering) {
        // The answer of the prepared session failed: once more with a new one.
        dropPreparedMedia(QStringLiteral("prepared media failed while answering: %1").arg(reason));
        // setupMedia() does nothing while m_media is set, so the prepared session has to be
        // dropped first. If no new one can be made, the failure is handled below like any other.
        setupMedia();
        if (m_media) {
            beginMediaStep(MediaStep::AnswerForInvite);
            // No local hold is passed, since hold() works only on a Confirmed call.
            m_media->createAnswer(m_invite.body, answerDirection(sdpAudioDirection(m_invite.body), false));
            return;
        }
    }
    m_mediaStepTimer.stop();
    log(QStringLiteral("media failed: %1").arg(reason));
    const MediaStep step = std::exchange(m_mediaStep, MediaStep::None);
    switch (step) {
    case MediaStep::OfferForInvite:
        finish(CallStateKind::FAILED, Originator::system, ErrorCause { 0, QStringLiteral("WebRTC Error") });
        break;
    case MediaStep::AnswerForInvite:
    case MediaStep::OfferIn200:
        if (m_host)
            m_host->reply(m_invite, 488, "Not Acceptable Here", {}, {}, m_localTag);
        finish(CallStateKind::FAILED, Originator::system, ErrorCause { 488, QStringLiteral("Not Acceptable Here") });
        break;
    // Only the re-INVITE is refused; the failure does not end the call.
    case MediaStep::AnswerForReInvite:
        if (!m_pendingReInvite.method.isEmpty() && m_host)
            m_host->reply(std::exchange(m_pendingReInvite, SipMessage()), 488, "Not Acceptable Here");
        break;
    // Our INVITE was not sent; clearing the flag lets hold() or unhold() start again.
    case MediaStep::OfferForReInvite:
        m_reinvitePending = false;
        break;
    case MediaStep::None:
        // Media lost during an established call: the call cannot go on.
        if (m_status == Status::Confirmed) {
            sendBye();
            finish(CallStateKind::ENDED, Originator::system, ErrorCause { 0, QStringLiteral("WebRTC Error") });
        }
        break;
    }
}

// ---- controls

void SipCall::terminate(int statusCode, const QString &reason)
{
    if (!m_host)
        throw SipError("SipCall::terminate: user agent gone");
    // The reason goes into the status line of a reply, so it is checked before any state changes.
    if (!reason.isEmpty() && !isSafeHeaderText(reason.toUtf8()))
        throw SipError("SipCall::terminate: invalid reason");
    switch (m_status) {
    case Status::Null:
        // Still building the offer: nothing was sent yet.
        m_mediaStep = MediaStep::None;
        finish(CallStateKind::FAILED, Originator::local, ErrorCause { 487, QStringLiteral("Canceled") });
        return;
    case Status::InviteSent:
    case Status::ProvisionalReceived:
        // A CANCEL must not be sent before a provisional response (RFC 3261 9.1), so an early
        // request is only remembered. The call is not finished here, as the INVITE still has to
        // get its final response.
        if (m_provisionalReceived)
            sendCancel();
        else
            m_cancelPending = true;
        return;
    case Status::InviteReceived:
    case Status::WaitingForAnswer:
    case Status::Answering: {
        // Only a final error code may refuse a call: 603 is kept, while 200 or 0 becomes 480.
        const int code = (statusCode >= 300 && statusCode < 700) ? statusCode : 480;
        const QByteArray phrase = reason.isEmpty() ? reasonPhraseFor(code) : reason.toUtf8();
        m_host->reply(m_invite, code, phrase, {}, {}, m_localTag);
        m_mediaStep = MediaStep::None;
        finish(CallStateKind::FAILED, Originator::local, ErrorCause { code, QString::fromUtf8(phrase) });
        return;
    }
    case Status::WaitingForAck:
    case Status::Confirmed:
        sendBye();
        finish(CallStateKind::ENDED, Originator::local, ErrorCause { 0, QStringLiteral("BYE") });
        return;
    case Status::Canceled:
    case Status::Terminated:
        throw SipError("SipCall::terminate: call already ended");
    }
}

// Ends the call at once, without waiting for a response from the far end. Unlike terminate() it
// does not throw for a missing host, nor for an ended call, where finish() returns early.
void SipCall::terminateForStop()
{
    if (m_host) {
        switch (m_status) {
        case Status::InviteSent:
        case Status::ProvisionalReceived:
            if (m_provisionalReceived)
                sendCancel();
            break;
        case Status::InviteReceived:
        case Status::WaitingForAnswer:
        case Status::Answering:
            m_host->reply(m_invite, 480, "Temporarily Unavailable", {}, {}, m_localTag);
            break;
        case Status::WaitingForAck:
        case Status::Confirmed:
            sendBye();
            break;
        default:
            break;
        }
    }
    m_mediaStep = MediaStep::None;
    finish(CallStateKind::ENDED, Originator::local, ErrorCause { 0, QStringLiteral("User agent stopped") });
}

// Needs a session and no negotiation under way; the callers check both. m_reinvitePending outlasts
// m_mediaStep, which is cleared as soon as the offer is ready, so hold(), unhold() and
// refreshTarget() have to test the two of them.
void SipCall::sendReInvite(MediaDirection direction)
{
    m_reinvitePending = true;
    beginMediaStep(MediaStep::OfferForReInvite);
    m_media->createOffer(direction);
}

// Returns true when the offer was started, not when the far end has accepted it: m_localHold stays
// as it is and m_pendingHoldTarget records the wanted state.
bool SipCall::hold()
{
    if (m_status != Status::Confirmed || m_localHold || m_reinvitePending || m_mediaStep != MediaStep::None || !m_media)
        return false;
    m_pendingHoldTarget = true;
    sendReInvite(MediaDirection::SendOnly);
    return true;
}

// Sends a re-INVITE with the current Contact, so that the far end addresses later requests there.
// The wanted hold state is the present one, so a held call stays SendOnly.
bool SipCall::refreshTarget()
{
    if (m_status != Status::Confirmed || m_reinvitePending || m_mediaStep != MediaStep::None || !m_media)
        return false;
    log(QStringLiteral("refreshing the target of the dialog"));
    m_targetRefreshRetries = 0;
    m_pendingHoldTarget = m_localHold;
    m_refreshingTarget = true;
    sendReInvite(m_localHold ? MediaDirection::SendOnly : MediaDirection::SendRecv);
    return true;
}

bool SipCall::unhold()
{
    if (m_status != Status::Confirmed || !m_localHold || m_reinvitePending || m_mediaStep != MediaStep::None
        || !m_media)
        return false;
    m_pendingHoldTarget = false;
    sendReInvite(MediaDirection::SendRecv);
    return true;
}

// Only `audio` decides: a video-only request is ignored, as is a repeated one, and `video` is just
// passed on in the report.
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
        deliver(state);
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
        deliver(state);
    }
}

// An unknown tone throws whatever the state of the call, while a call that is not established
// gives false.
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
    // The session takes upper-case letters. Lengths are clamped, so 10 ms becomes 40 and 9000 ms
    // becomes 6000.
    return m_media->sendDtmf(tones.toUpper(), qBound(40, durationMs, 6000), qBound(40, gapMs, 6000));
}

// Asks the far end to call `target`; with `replaces` that new call takes the place of an existing
// one (attended transfer). The returned object is a child of the call and is deleted with it.
ReferSubscriber *SipCall::refer(
    const QString &target, const std::optional<ReplacesTarget> &replaces, const QStringList &extraHeaders)
{
    if (m_status != Status::Confirmed || !m_host)
        throw SipError("SipCall::refer: call not established");
    SipUri uri = m_host->normaliseTarget(target);
    if (replaces) {
        for (const QString &part : { replaces->callId, replaces->fromTag, replaces->toTag })
            if (part.isEmpty() || !isSafeHeaderText(part.toUtf8()))
                throw SipError("SipCall::refer: invalid Replaces data");
        const QByteArray value = replaces->callId.toUtf8() + ";to-tag=" + replaces->toTag.toUtf8()
            + ";from-tag=" + replaces->fromTag.toUtf8();
        // Inside a URI the characters ';', '=' and '@' of the value would be read as syntax, so it
        // is escaped. Headers already in the target are overwritten.
        uri.headers = "Replaces=" + percentEncode(value, "-_.!~*'()");
    }
    SipMessage request = inDialogRequest("REFER");
    request.addHeader("Refer-To", '<' + uri.toString() + '>');
    request.addHeader("Contact", contactHeader());
    for (const QString &header : extraHeaders) {
        const QByteArray text = header.toUtf8();
        const qsizetype colon = text.indexOf(':');
        // Refuses a line without a colon (-1) or with an empty name (0). "X-Id: 7" gives the name
        // X-Id and the value 7.
        if (colon <= 0 || !isSafeHeaderText(text))
            throw SipError("SipCall::refer: invalid extra header");
        request.addHeader(text.left(colon).trimmed(), text.mid(colon + 1).trimmed());
    }
    auto *subscriber = new ReferSubscriber(this);
    // NOTIFYs of several REFERs in one dialog are told apart by an event id equal to the REFER's
    // CSeq number (RFC 3515), so it is read before another request is built.
    subscriber->setEventId(QByteArray::number(m_localCseq));
    m_subscribers.append(subscriber);
    // Should the response arrive after the subscriber is gone, the guard is null and it is
    // dropped.
    QPointer<ReferSubscriber> guard(subscriber);
    sendInDialog(request, [guard](const SipMessage &response) {
        if (guard && response.statusCode >= 200)
            guard->onReferResponse(response.statusCode, QString::fromUtf8(response.reasonPhrase));
    });
    return subscriber;
}

} // namespace telvana::sip
