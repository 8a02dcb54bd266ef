// Offer/answer on webrtcbin: whole SDP, sent once ICE gathering is complete
// (or its time is up).

#include "media/sdp_tools.h"
#include "media/webrtc_session_internal.h"

#include <utility>

namespace telvana::media
{

namespace
{

// Parses SDP text into a description that the caller must free. The result is null when the text
// does not parse or has no audio section. On success the description takes over the message, which
// is why only the failure paths free it.
GstWebRTCSessionDescription *describe(const QByteArray &sdp, GstWebRTCSDPType type)
{
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.constData(), &message) != GST_SDP_OK || !message) {
        if (message) {
            gst_sdp_message_free(message);
        }
        return nullptr;
    }
    bool audio = false;
    // One audio section is enough, wherever it stands; an offer with video first and audio second
    // passes.
    for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
        const GstSDPMedia *media = gst_sdp_message_get_media(message, i);
        audio = audio || g_strcmp0(gst_sdp_media_get_media(media), "audio") == 0;
    }
    if (!audio) {
        gst_sdp_message_free(message);
        return nullptr;
    }
    return gst_webrtc_session_description_new(type, message);
}

} // namespace

// Makes the same two checks as createAnswer(), Opus at 48000 and parsable SDP with audio, but
// keeps nothing. It is static and may run before a session exists, so GStreamer is initialised
// here before its parser is used.
bool WebRtcMediaSession::canAnswer(const QByteArray &offerSdp)
{
    if (sdp_tools::payloadType(offerSdp, QStringLiteral("opus"), 48000) < 0) {
        return false;
    }
    gst_runtime::ensureInitialized();
    GstWebRTCSessionDescription *description
        = describe(sdp_tools::withDirection(offerSdp, sip::MediaDirection::SendRecv), GST_WEBRTC_SDP_TYPE_OFFER);
    if (!description) {
        return false;
    }
    gst_webrtc_session_description_free(description);
    return true;
}

// Starts an offer and returns before it exists. The rest follows in callbacks: onDescriptionText()
// completes the text, setLocal() applies it, onLocalSet() waits for the candidates and
// finishLocalDescription() emits it.
void WebRtcMediaSession::createOffer(sip::MediaDirection direction)
{
    if (m_state == State::Closed) {
        return;
    }
    // Only one follow-up is kept. A second request during the same step falls through to the
    // failed signal below.
    if (m_state != State::Failed && m_step == Step::RemoteAnswer && !m_afterRemoteAnswer) {
        // The signalling side is done with the last exchange as soon as it
        // handed us the answer (a hold's 200 OK); webrtcbin is not until the
        // answer is set. The next offer waits for that.
        m_afterRemoteAnswer = [this, direction] { createOffer(direction); };
        return;
    }
    if (m_state == State::Failed || m_step != Step::None) {
        // Emitted directly instead of through fail(), so m_state and m_step are untouched and a
        // negotiation already running goes on.
        Q_EMIT failed(m_state == State::Failed ? QStringLiteral("the media session has failed")
                                               : QStringLiteral("a negotiation is already running"));
        return;
    }
    m_stepClock.start();
    // As the offering side we choose the payload types: 111 for Opus and 101 for telephone-event.
    // When answering, the offer's numbers are used instead.
    if (!ensurePipeline(111, 101)) {
        return;
    }
    m_step = Step::Offer;
    m_localDirection = direction;
    // An offer that holds the far end (sendonly, or inactive) stops our audio
    // at once; the one that resumes the call lets it go once it is taken.
    m_offeredHold = direction == sip::MediaDirection::SendOnly || direction == sip::MediaDirection::Inactive;
    // Only going into hold is done here. With sendrecv after a hold, m_holding stays true until
    // onRemoteSet() finds that it differs from m_offeredHold.
    if (m_offeredHold && !m_holding) {
        m_holding = true;
        applyVolumes();
    }
    if (m_state == State::New) {
        setState(State::Negotiating);
    }
    createOfferNow();
}

// The reply reaches onDescriptionCreated() on a GStreamer thread, which releases the promise and
// posts the text to the session. The promise carries its own relay data, freed by the destroy
// notify.
void WebRtcMediaSession::createOfferNow()
{
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onDescriptionCreated,
        GstCallbackRelay::userData(m_relay), GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, promise);
}

// Needs the remote offer to be in place, so it is called from onRemoteSet() and not straight from
// createAnswer().
void WebRtcMediaSession::createAnswerNow()
{
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onDescriptionCreated,
        GstCallbackRelay::userData(m_relay), GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "create-answer", nullptr, promise);
}

// Does the early part of answering while the call rings: the offer is applied and the answer text
// created, but not set as local description, so gathering does not start yet. m_state stays New
// throughout. It works only on a fresh session without a pipeline; otherwise it does nothing.
void WebRtcMediaSession::prepareAnswer(const QByteArray &remoteOfferSdp)
{
    if (m_state != State::New || m_step != Step::None || m_pipeline) {
        return;
    }
    // An offer we cannot answer is left to createAnswer(), which refuses it.
    const int opusPt = sdp_tools::payloadType(remoteOfferSdp, QStringLiteral("opus"), 48000);
    // The payload type is looked up first, so an offer without Opus is not parsed at all.
    GstWebRTCSessionDescription *description = opusPt < 0
        ? nullptr
        : describe(sdp_tools::withDirection(remoteOfferSdp, sip::MediaDirection::SendRecv), GST_WEBRTC_SDP_TYPE_OFFER);
    if (!description) {
        return;
    }
    const int dtmfPt = sdp_tools::payloadType(remoteOfferSdp, QStringLiteral("telephone-event"), 48000);
    m_stepClock.start();
    // An offer with telephone-event/48000 as 110 gives 110 here; without such a line the lookup is
    // negative and 101 is used.
    if (!ensurePipeline(opusPt, dtmfPt >= 0 ? dtmfPt : 101)) {
        gst_webrtc_session_description_free(description);
        return;
    }
    m_step = Step::Prepare;
    // Kept unchanged, since createAnswer() compares the whole text to decide whether this
    // preparation fits. m_pendingRemote becomes m_remoteSdp once webrtcbin has accepted it.
    m_preparedOffer = remoteOfferSdp;
    m_pendingRemote = remoteOfferSdp;
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onRemoteDescriptionSet,
        GstCallbackRelay::userData(m_relay), GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "set-remote-description", description, promise);
    // Emitting the signal does not hand over our description, so it is still ours to free.
    gst_webrtc_session_description_free(description);
}

// Takes one of three ways: use what prepareAnswer() made, wait until the far end's answer to our
// offer is set, or apply the offer from the start. In each case the answer leaves through
// localDescriptionReady.
void WebRtcMediaSession::createAnswer(const QByteArray &remoteOfferSdp, sip::MediaDirection direction)
{
    if (m_state == State::Closed) {
        return;
    }
    // The preparation counts only for the identical offer, either still running (Step::Prepare) or
    // finished with a stored answer. Any other offer continues with the checks below.
    if (m_state == State::New && !m_preparedOffer.isEmpty() && remoteOfferSdp == m_preparedOffer
        && (m_step == Step::Prepare || !m_preparedAnswer.isEmpty())) {
        // The ringing call's offer is applied already: only the answer is set
        // and its candidates gathered.
        m_stepClock.start();
        m_localDirection = direction;
        setState(State::Negotiating);
        if (m_step == Step::Prepare) {
            // The answer text is still on its way. m_step stays Prepare, and onDescriptionText()
            // sees this flag and carries on instead of storing the text.
            m_answerWhenPrepared = true;
            return;
        }
        m_step = Step::Answer;
        // The exchange empties the stored answer so that it is used once. From here it takes the
        // same path as a newly created one.
        onDescriptionText(std::exchange(m_preparedAnswer, QByteArray()), false);
        return;
    }
    if (m_state != State::Failed && m_step == Step::RemoteAnswer && !m_afterRemoteAnswer) {
        // As for an offer: the far end's next offer waits until its answer
        // to ours is set.
        m_afterRemoteAnswer = [this, remoteOfferSdp, direction] { createAnswer(remoteOfferSdp, direction); };
        return;
    }
    if (m_state == State::Failed || m_step != Step::None) {
        Q_EMIT failed(m_state == State::Failed ? QStringLiteral("the media session has failed")
                                               : QStringLiteral("a negotiation is already running"));
        return;
    }
    const int opusPt = sdp_tools::payloadType(remoteOfferSdp, QStringLiteral("opus"), 48000);
    if (opusPt < 0) {
        qCDebug(lcMedia).noquote() << "offer without Opus:" << remoteOfferSdp;
        fail(QStringLiteral("the offer carries no Opus audio"));
        return;
    }
    // webrtcbin 1.22 cannot change a transceiver's direction once negotiated,
    // so it always sees sendrecv; hold is carried out by us (send valve,
    // receive volume) and only the SDP we exchange tells the direction.
    GstWebRTCSessionDescription *description
        = describe(sdp_tools::withDirection(remoteOfferSdp, sip::MediaDirection::SendRecv), GST_WEBRTC_SDP_TYPE_OFFER);
    if (!description) {
        fail(QStringLiteral("the offer is not valid SDP with audio"));
        return;
    }
    const int dtmfPt = sdp_tools::payloadType(remoteOfferSdp, QStringLiteral("telephone-event"), 48000);
    m_stepClock.start();
    if (!ensurePipeline(opusPt, dtmfPt >= 0 ? dtmfPt : 101)) {
        gst_webrtc_session_description_free(description);
        return;
    }
    // onRemoteSet() reads m_step to decide what comes next, so it must say Answer before the reply
    // can arrive.
    m_step = Step::Answer;
    m_localDirection = direction;
    m_pendingRemote = remoteOfferSdp;
    // A new offer within a connected call leaves the state alone; only the first negotiation moves
    // it on from New.
    if (m_state == State::New) {
        setState(State::Negotiating);
    }
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onRemoteDescriptionSet,
        GstCallbackRelay::userData(m_relay), GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "set-remote-description", description, promise);
    gst_webrtc_session_description_free(description);
}

// Applies the far end's answer to the offer last emitted by finishLocalDescription(). While that
// offer is still being built or gathered m_step is not None, so an early answer is turned away
// with the failed signal.
void WebRtcMediaSession::setRemoteAnswer(const QByteArray &remoteAnswerSdp)
{
    if (m_state == State::Closed) {
        return;
    }
    if (m_state == State::Failed || m_step != Step::None || m_lastSentLocalSdp.isEmpty() || !m_awaitingAnswer) {
        Q_EMIT failed(QStringLiteral("no offer of ours is waiting for an answer"));
        return;
    }
    GstWebRTCSessionDescription *description = describe(
        sdp_tools::withDirection(remoteAnswerSdp, sip::MediaDirection::SendRecv), GST_WEBRTC_SDP_TYPE_ANSWER);
    if (!description) {
        fail(QStringLiteral("the answer is not valid SDP with audio"));
        return;
    }
    // Cleared once the answer has parsed, so a second answer to the same offer is refused.
    m_awaitingAnswer = false;
    m_step = Step::RemoteAnswer;
    m_pendingRemote = remoteAnswerSdp;
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onRemoteDescriptionSet,
        GstCallbackRelay::userData(m_relay), GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "set-remote-description", description, promise);
    gst_webrtc_session_description_free(description);
}

// Takes back an offer that was sent but not answered, with `standing` as the direction to return
// to. It needs an earlier remote description, so the very first offer of a call cannot be
// withdrawn this way.
void WebRtcMediaSession::withdrawOffer(sip::MediaDirection standing)
{
    if (m_state == State::Closed || m_state == State::Failed || m_step != Step::None || !m_awaitingAnswer
        || m_remoteSdp.isEmpty()) {
        return;
    }
    // webrtcbin 1.22 has no rollback: the far end's last answer, set again,
    // closes our offer with the session as it was.
    m_localDirection = standing;
    // If a sendonly hold is withdrawn with SendRecv standing, this becomes false while m_holding
    // is still true, and onRemoteSet() then lifts the hold.
    m_offeredHold = standing == sip::MediaDirection::SendOnly || standing == sip::MediaDirection::Inactive;
    qCDebug(lcMedia) << "offer withdrawn";
    setRemoteAnswer(m_remoteSdp);
}

// Receives each description webrtcbin creates, and also the stored one from createAnswer(). It
// completes the telephone-event line and passes the text to setLocal().
void WebRtcMediaSession::onDescriptionText(const QByteArray &sdp, bool offer)
{
    if (m_state == State::Closed || m_state == State::Failed) {
        return;
    }
    qCDebug(lcMedia) << (offer ? "offer" : "answer") << "created after" << m_stepClock.elapsed() << "ms";
    if (m_step == Step::Prepare) {
        if (!m_answerWhenPrepared) {
            // Kept until the call is answered.
            m_preparedAnswer = sdp;
            // Back to None with the state still New: this is what createAnswer() expects when it
            // picks up the stored answer.
            m_step = Step::None;
            return;
        }
        m_answerWhenPrepared = false;
        m_step = Step::Answer;
    }
    QByteArray local = sdp;
    if (offer) {
        if (sdp_tools::payloadType(local, QStringLiteral("telephone-event"), 48000) < 0) {
            local = sdp_tools::withTelephoneEvent(local, m_dtmfPt, 48000);
        }
    } else {
        // webrtcbin leaves telephone-event out of its answer; we take the
        // offer's payload type, which our DTMF source already uses.
        const int offered = sdp_tools::payloadType(m_pendingRemote, QStringLiteral("telephone-event"), 48000);
        // If the offer has telephone-event as 110 and the answer lacks it, 110 is added. Without
        // that line onLocalSet() would find no common payload type and set m_negotiatedDtmfPt to
        // -1. An offer without telephone-event gets none back.
        if (offered >= 0 && sdp_tools::payloadType(local, QStringLiteral("telephone-event"), 48000) < 0) {
            local = sdp_tools::withTelephoneEvent(local, offered, 48000);
        }
    }
    setLocal(local, offer);
}

// Parses the text again because onDescriptionText() may have added a line to it, then has
// webrtcbin apply it.
void WebRtcMediaSession::setLocal(const QByteArray &sdp, bool offer)
{
    GstWebRTCSessionDescription *description
        = describe(sdp, offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER);
    if (!description) {
        fail(QStringLiteral("webrtcbin produced an unusable description"));
        return;
    }
    // Used later to compare payload types, and as a fallback when webrtcbin returns no local
    // description.
    m_localSdp = sdp;
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onLocalDescriptionSet,
        GstCallbackRelay::userData(m_relay), GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "set-local-description", description, promise);
    gst_webrtc_session_description_free(description);
}

// Continues after webrtcbin has accepted a remote description. For an offer the answer is created
// next; for an answer to ours the exchange ends here.
void WebRtcMediaSession::onRemoteSet()
{
    if (m_state == State::Closed || m_state == State::Failed) {
        return;
    }
    m_remoteSdp = m_pendingRemote;
    m_remoteDirection = sdp_tools::direction(m_remoteSdp);
    qCDebug(lcMedia) << "remote description set after" << m_stepClock.elapsed() << "ms";
    if (m_step == Step::Answer || m_step == Step::Prepare) {
        createAnswerNow();
        return;
    }
    if (m_step != Step::RemoteAnswer) {
        return;
    }
    m_step = Step::None;
    const int local = sdp_tools::payloadType(m_localSdp, QStringLiteral("telephone-event"), 48000);
    const int remote = sdp_tools::payloadType(m_remoteSdp, QStringLiteral("telephone-event"), 48000);
    // The number counts only when both sides use the same one: 101 and 101 gives 101, while 101
    // and 110, or a missing line, gives -1.
    m_negotiatedDtmfPt = (local >= 0 && remote == local) ? local : -1;
    updateSending();
    // The far end has taken the offer, so a resume takes effect now. A hold was applied in
    // createOffer() already and normally changes nothing here.
    if (m_holding != m_offeredHold) {
        m_holding = m_offeredHold;
        applyVolumes();
    }
    // Renegotiating a connected call must not put it back to Connecting or start the connect
    // timer.
    if (m_state != State::Connected) {
        setState(State::Connecting);
        startConnectTimer();
    }
    Q_EMIT remoteDescriptionApplied();
    // Emptied before it runs, so that the follow-up can leave room for another one. The state is
    // checked again because a receiver of the signal above may have closed the session. m_step is
    // None by now, so the waiting call can proceed.
    if (auto next = std::exchange(m_afterRemoteAnswer, {}); next && m_state != State::Closed) {
        next();
    }
}

void WebRtcMediaSession::onLocalSet()
{
    if (m_state == State::Closed || m_state == State::Failed) {
        return;
    }
    // With an answer both descriptions are known at this point, so DTMF and sending are settled
    // here. With an offer this waits for onRemoteSet().
    if (m_step == Step::Answer) {
        const int local = sdp_tools::payloadType(m_localSdp, QStringLiteral("telephone-event"), 48000);
        const int remote = sdp_tools::payloadType(m_remoteSdp, QStringLiteral("telephone-event"), 48000);
        m_negotiatedDtmfPt = (local >= 0 && remote == local) ? local : -1;
        updateSending();
    }
    qCDebug(lcMedia) << "local description set after" << m_stepClock.elapsed() << "ms";
    GstWebRTCICEGatheringState gathering = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(m_webrtc, "ice-gathering-state", &gathering, nullptr);
    // Gathering may be over already, for instance in a later negotiation; no further change would
    // then be notified, and waiting would only use up the timeout.
    if (gathering == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) {
        finishLocalDescription();
        return;
    }
    // A change just before this line is not lost, because its notification is posted to the
    // session's thread and handled after this method returns.
    m_waitingForGathering = true;
    m_gatheringTimer.start(m_options.gatheringTimeoutMs);
}

void WebRtcMediaSession::onGatheringStateChanged()
{
    // Notifications outside a wait are ignored, so a description is not finished twice.
    if (!m_waitingForGathering || !m_webrtc) {
        return;
    }
    GstWebRTCICEGatheringState gathering = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(m_webrtc, "ice-gathering-state", &gathering, nullptr);
    if (gathering == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) {
        finishLocalDescription();
    }
}

// Builds the SDP that is really sent. The order matters: candidates are collected first, then the
// direction is written, and only a text with at least one candidate goes out.
void WebRtcMediaSession::finishLocalDescription()
{
    qCDebug(lcMedia) << "candidates complete after" << m_stepClock.elapsed() << "ms";
    m_waitingForGathering = false;
    m_gatheringTimer.stop();
    QByteArray sdp;
    GstWebRTCSessionDescription *description = nullptr;
    // Read back from webrtcbin because its copy includes the candidates gathered since setLocal().
    // The property returns a description that we must free.
    g_object_get(m_webrtc, "local-description", &description, nullptr);
    if (description) {
        gchar *text = gst_sdp_message_as_text(description->sdp);
        sdp = text;
        g_free(text);
        gst_webrtc_session_description_free(description);
    }
    if (sdp.isEmpty()) {
        sdp = m_localSdp;
    }
    // Falls back to the lines collected by onIceCandidate() when webrtcbin's text has none.
    if (!sdp_tools::hasCandidates(sdp) && !m_localCandidates.isEmpty()) {
        sdp = sdp_tools::withCandidateLines(sdp, m_localCandidates);
    }
    sdp = sdp_tools::withCandidatesFrom(sdp, m_lastSentLocalSdp);
    // webrtcbin works with sendrecv, so the real direction, such as sendonly for a hold, appears
    // only in the text we send.
    sdp = sdp_tools::withDirection(sdp, m_localDirection);
    sdp = sdp_tools::withoutTrickle(sdp);
    // The SDP is sent whole, with no candidates to follow, so without one the far end could not
    // reach us.
    if (!sdp_tools::hasCandidates(sdp)) {
        fail(m_config.relayOnly ? QStringLiteral("no relay candidate could be gathered (TURN server unreachable or "
                                                 "credentials refused)")
                                : QStringLiteral("no ICE candidate could be gathered"));
        return;
    }
    // Must be read before m_step is reset on the next line.
    const bool answer = m_step == Step::Answer;
    m_step = Step::None;
    m_lastSentLocalSdp = sdp;
    if (answer) {
        if (m_state != State::Connected) {
            setState(State::Connecting);
            startConnectTimer();
        }
    } else {
        // An answer completes the exchange, but an offer stays open until setRemoteAnswer() or
        // withdrawOffer().
        m_awaitingAnswer = true;
    }
    // Emitted last, so that a receiver which calls back into the session at once finds m_step at
    // None and the sent SDP stored.
    Q_EMIT localDescriptionReady(sdp);
}

} // namespace telvana::media
