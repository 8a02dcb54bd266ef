// An incoming call: ringing, the answer (with its 200 resent until the ACK),
// CANCEL and the ringing time-out.

#include "sip/sdp_direction.h"
#include "sip/sip_call.h"
#include "sip/sip_capabilities.h"
#include "sip/sip_tokens.h"

#include <QRandomGenerator>
#include <utility>

namespace telvana::sip
{

// Sets up the dialog from a received INVITE and lets it ring, or answers at once when it replaces
// another call. Listeners run inside report() and may end or answer the call there, so the status
// is checked again after each report.
void SipCall::startIncoming(const SipMessage &invite, const std::shared_ptr<SipCall> &replaces)
{
    m_invite = invite;
    m_callId = invite.callId();
    // The caller is the From party, so its tag is the remote one; ours is made here and goes out
    // with the replies to this INVITE.
    m_remoteTag = invite.fromTag();
    m_localTag = randomToken(10);
    // Each side numbers its own requests. Ours start from a random value between 1 and 9999, and
    // the first in-dialog request carries the next one: 4711 gives 4712.
    m_localCseq = QRandomGenerator::global()->bounded(1, 10000);
    // onInDialogRequest() measures later requests from the caller against this number.
    m_remoteCseq = invite.cseq();
    // Header parameters are left out, because inDialogRequest() adds the tags itself.
    if (auto from = invite.from())
        m_remoteIdentity = NameAddress { from->displayName, from->uri, {}, false };
    if (auto to = invite.to())
        m_localIdentity = NameAddress { to->displayName, to->uri, {}, false };
    if (auto contact = NameAddress::parse(invite.header("Contact")))
        m_remoteTarget = contact->uri.toString();
    m_routeSet = invite.headerValues("Record-Route");
    m_replacedCall = replaces;
    m_status = Status::InviteReceived;
    m_options = m_host->defaultCallOptions(true);
    m_host->reply(invite, 100, "Trying");
    report(CallStateKind::CALL_INITIATION, Originator::remote);
    if (m_status != Status::InviteReceived)
        return; // refused by a listener
    if (replaces) {
        // RFC 3891: the replacing call is taken without alerting.
        CallOptions options = replaces->m_options;
        // The status is still InviteReceived here, which is why answer() accepts that state as
        // well as WaitingForAnswer. The replaced call is ended later, in onAck().
        answer(options);
        return;
    }
    m_host->reply(invite, 180, "Ringing", { { "Contact", contactHeader() } }, {}, m_localTag);
    m_status = Status::WaitingForAnswer;
    // A call nobody answers does not ring for ever.
    if (m_host->settings().ringingTimeoutMs > 0)
        m_ringingTimer.start(m_host->settings().ringingTimeoutMs);
    report(CallStateKind::PROGRESS, Originator::local, ErrorCause { 180, QStringLiteral("Ringing") });
    if (m_status == Status::WaitingForAnswer)
        prepareAnswerMedia();
}

namespace
{

// Ringing calls whose answer is being prepared, in this process. Each holds a
// running media pipeline (and, outside tests, the audio devices), so there are
// never more than a handful; a call beyond them is answered the usual way.
constexpr int kMaxPreparedAnswers = 8;
// Shared by all calls of the process. prepareAnswerMedia() takes a slot and releasePreparedSlot()
// gives it back; change it nowhere else, or the limit drifts.
int g_preparedAnswers = 0;

} // namespace

// Starts media work while the phone still rings, so that less is left to do on answering. Without
// an offer, factory support or a free slot it does nothing, and answer() creates the media then.
void SipCall::prepareAnswerMedia()
{
    if (m_media || m_invite.body.isEmpty() || !m_host || !m_host->mediaFactory()
        || !m_host->mediaFactory()->preparesAnswers() || g_preparedAnswers >= kMaxPreparedAnswers)
        return;
    ++g_preparedAnswers;
    m_holdsPreparedSlot = true;
    m_mediaPrepared = true;
    setupMedia();
    if (m_media)
        m_media->prepareAnswer(m_invite.body);
}

void SipCall::releasePreparedSlot()
{
    // The flag makes a second release harmless: answer() releases first and may then call
    // dropPreparedMedia(), which releases again.
    if (m_holdsPreparedSlot) {
        m_holdsPreparedSlot = false;
        --g_preparedAnswers;
    }
}

void SipCall::dropPreparedMedia(const QString &why)
{
    log(why);
    releasePreparedSlot();
    m_mediaPrepared = false;
    // The member is emptied and the signals are disconnected before close(), so nothing the old
    // session emits while closing reaches this call.
    if (MediaSession *media = std::exchange(m_media, nullptr)) {
        media->disconnect(this);
        media->close();
        // May be inside one of its own signals.
        media->deleteLater();
    }
}

void SipCall::onRingingTimeout()
{
    // The timer may fire when the call has already left the ringing state.
    if (m_status != Status::WaitingForAnswer || !m_host)
        return;
    log(QStringLiteral("not answered in time"));
    m_host->reply(m_invite, 480, "Temporarily Unavailable", {}, {}, m_localTag);
    finish(CallStateKind::FAILED, Originator::system, ErrorCause { 480, QStringLiteral("No Answer") });
}

// Takes the call with the given options, reusing the prepared media if it fits. It only starts the
// media step; the 200 goes out through sendAnswer200() once there is a description to send.
void SipCall::answer(const CallOptions &options)
{
    if (m_direction != CallDirection::INCOMING
        || (m_status != Status::WaitingForAnswer && m_status != Status::InviteReceived))
        throw SipError("SipCall::answer: invalid state");
    m_ringingTimer.stop();
    const CallOptions ringingOptions = m_options;
    m_options = options;
    // Filled in before the comparison below, so that an answer without its own settings is
    // measured by the defaults.
    if (!m_options.pcConfig && m_host)
        m_options.pcConfig = m_host->defaultCallOptions(options.audioOnly).pcConfig;
    if (m_mediaPrepared) {
        // The slot counts ringing calls only, so it is freed even when the prepared session is
        // kept.
        releasePreparedSlot();
        // Media prepared as audio only cannot serve an answer with video, nor can media set up
        // with other connection settings. A missing configuration counts as a default one.
        if (m_options.pcConfig.value_or(PeerConnectionConfig {})
                != ringingOptions.pcConfig.value_or(PeerConnectionConfig {})
            || m_options.audioOnly != ringingOptions.audioOnly)
            dropPreparedMedia(QStringLiteral("ICE servers changed since ringing: the prepared media is dropped"));
    }
    m_status = Status::Answering;
    setupMedia();
    if (m_invite.body.isEmpty()) {
        // An INVITE without an offer: our 200 offers and the ACK answers.
        beginMediaStep(MediaStep::OfferIn200);
        m_media->createOffer(MediaDirection::SendRecv);
        return;
    }
    const MediaDirection offered = sdpAudioDirection(m_invite.body);
    m_remoteHold = offered == MediaDirection::SendOnly || offered == MediaDirection::Inactive;
    beginMediaStep(MediaStep::AnswerForInvite);
    // A new call is never held on our side, hence false.
    m_media->createAnswer(m_invite.body, answerDirection(offered, false));
}

void SipCall::sendAnswer200(const QByteArray &sdp, bool offerIn200)
{
    // Tells onAck() whether the ACK must bring the answer to our offer.
    m_answerInAck = offerIn200;
    const QList<SipHeader> headers { { "Contact", contactHeader() }, { "Allow", kAllowedMethods },
        { "Supported", kCallExtensions }, { "Content-Type", "application/sdp" } };
    // Resent until the ACK comes (RFC 3261 13.3.1.4).
    m_last2xx = m_host->reply(m_invite, 200, "OK", headers, sdp, m_localTag);
    m_status = Status::WaitingForAck;
    m_2xxInterval = 500;
    m_2xxElapsed = 0;
    m_2xxTimer.start(m_2xxInterval);
    // Reported last, so that listeners find the status set and the resend timer running.
    report(CallStateKind::ACCEPTED, Originator::local, ErrorCause { 200, QStringLiteral("OK") });
}

// A CANCEL works only until our 200 has been sent; after that it is ignored here. The 487 answers
// the INVITE, not the CANCEL.
void SipCall::onCancel()
{
    if (m_status != Status::InviteReceived && m_status != Status::WaitingForAnswer && m_status != Status::Answering)
        return;
    if (m_host)
        m_host->reply(m_invite, 487, "Request Terminated", {}, {}, m_localTag);
    m_mediaStep = MediaStep::None;
    finish(CallStateKind::FAILED, Originator::remote, ErrorCause { 487, QStringLiteral("Canceled") });
}

void SipCall::onAck(const SipMessage &ack)
{
    // The number must be that of the initial INVITE, so the ACK of a later re-INVITE does not
    // confirm the call again.
    if (m_status == Status::WaitingForAck && ack.cseq() == m_invite.cseq()) {
        m_2xxTimer.stop();
        if (m_answerInAck) {
            m_answerInAck = false;
            if (ack.body.isEmpty()) {
                // Our offer was never answered: the session cannot carry media.
                m_status = Status::Confirmed;
                // The ACK has established the dialog, so the far end has to be told with a BYE,
                // sent before finish() ends the call here.
                sendBye();
                finish(CallStateKind::FAILED, Originator::remote, ErrorCause { 488, QStringLiteral("Missing SDP") });
                return;
            }
            if (m_media)
                m_media->setRemoteAnswer(ack.body);
        }
        m_status = Status::Confirmed;
        report(CallStateKind::CONFIRMED, Originator::remote);
        // The old call is given up only now that its replacement is confirmed. It may have ended
        // or vanished meanwhile, hence the weak pointer and the check.
        if (auto replaced = m_replacedCall.lock(); replaced && !replaced->isEnded()) {
            replaced->sendBye();
            replaced->finish(CallStateKind::ENDED, Originator::remote, ErrorCause { 0, QStringLiteral("Replaced") });
        }
    }
}

} // namespace telvana::sip
