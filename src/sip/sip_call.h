#pragma once

#include "sip/media_session.h"
#include "sip/sip_call_host.h"
#include "sip/sip_invite_builder.h"
#include "sip/sip_message.h"
#include "sip/sip_types.h"
#include "sip/sip_ua_listener.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace telvana::sip
{

class ReferSubscriber;

// One call (an INVITE dialog) of the user agent, incoming or outgoing. It talks
// to its user agent only through SipCallHost; the user agent drives it through
// the "user agent side" functions below.
class SipCall : public QObject, public std::enable_shared_from_this<SipCall>
{
    Q_OBJECT
public:
    // Made by the user agent, which keeps it while the dialog lives.
    SipCall(SipCallHost *host, CallDirection direction);
    enum class Status {
        Null,
        InviteSent,
        ProvisionalReceived,
        InviteReceived,
        WaitingForAnswer,
        Answering,
        WaitingForAck,
        Confirmed,
        Canceled,
        Terminated
    };

    ~SipCall() override;

    // Identity.
    CallDirection direction() const { return m_direction; }
    QString directionName() const
    {
        return m_direction == CallDirection::INCOMING ? QStringLiteral("INCOMING") : QStringLiteral("OUTGOING");
    }
    QString id() const { return QString::fromUtf8(m_callId); }
    QString callId() const { return id(); }
    QString localTag() const { return QString::fromUtf8(m_localTag); }
    QString remoteTag() const { return QString::fromUtf8(m_remoteTag); }
    // Tags as they stand in the INVITE's From and To headers.
    QString fromTag() const { return m_direction == CallDirection::OUTGOING ? localTag() : remoteTag(); }
    QString toTag() const { return m_direction == CallDirection::OUTGOING ? remoteTag() : localTag(); }
    QString remoteUri() const { return QString::fromUtf8(m_remoteIdentity.uri.toString()); }
    QString remoteUser() const { return QString::fromUtf8(percentDecode(m_remoteIdentity.uri.user)); }
    QString remoteDisplayName() const { return QString::fromUtf8(m_remoteIdentity.displayName); }
    // Headers of the INVITE this side received; empty for an outgoing call.
    QList<SipHeader> inviteHeaders() const;
    // Raw value of the first occurrence of a header of the received INVITE.
    std::optional<QString> headerValue(const QString &name) const;

    // State.
    Status status() const { return m_status; }
    CallStateKind lastState() const { return m_lastState; }
    bool isEstablished() const { return m_status == Status::Confirmed; }
    bool isEnded() const { return m_status == Status::Terminated || m_status == Status::Canceled; }
    bool isOnHold() const { return m_localHold; }
    bool isRemoteHold() const { return m_remoteHold; }
    bool isMuted() const { return m_muted; }
    // How the call ended (its last report's state, originator and cause);
    // nothing while it runs.
    std::optional<CallState> endReport() const { return m_endReport; }
    MediaSession *mediaSession() const { return m_media; }
    const CallOptions &options() const { return m_options; }

    // Operations. Invalid input or a state that does not allow the operation
    // throws SipError.
    void answer(const CallOptions &options);
    // BYE when established, CANCEL while dialling, a rejection (code, default
    // 480) while ringing.
    void terminate(int statusCode = 0, const QString &reason = {});
    bool hold();
    bool unhold();
    // Tells the far end our current Contact with a re-INVITE that changes
    // nothing else (after our transport came back); false when a
    // negotiation is under way (a later re-INVITE carries it then).
    bool refreshTarget();
    // A refresh the path could not deliver yet (the far end is still finding
    // its own way back, or sends its own at the same moment) is tried again
    // every 2-4 s for about half a minute: a far end on a busy machine, or
    // one that reconnected while the server was still down, takes that long.
    static constexpr int kTargetRefreshRetries = 10;
    void mute(bool audio = true, bool video = false);
    void unmute(bool audio = true, bool video = true);
    bool sendDtmf(const QString &tones, int durationMs = 100, int gapMs = 70);
    // REFER to `target` ("number", "user@host" or a SIP URI). With `replaces`
    // the Refer-To carries "?Replaces=" for an attended transfer. Returns the
    // subscriber of the REFER's progress (owned by the call).
    ReferSubscriber *refer(const QString &target, const std::optional<ReplacesTarget> &replaces = std::nullopt,
        const QStringList &extraHeaders = {});

    // ---- user agent side
    // Dialog identifiers as they stand on the wire.
    const QByteArray &callIdBytes() const { return m_callId; }
    const QByteArray &localTagBytes() const { return m_localTag; }
    const QByteArray &remoteTagBytes() const { return m_remoteTag; }
    // The branch of the INVITE this side received (incoming calls).
    QByteArray receivedInviteBranch() const;
    void startOutgoing(const SipUri &target, const CallOptions &options, const QList<QByteArray> &extraHeaders);
    void startIncoming(const SipMessage &invite, const std::shared_ptr<SipCall> &replaces);
    void onStray2xx(const SipMessage &response);
    void onCancel();
    void onAck(const SipMessage &ack);
    void onInDialogRequest(const SipMessage &request);
    // The user agent stops: the dialog ends at once, reported ENDED.
    void terminateForStop();
    // The user agent is gone: nothing more is sent or reported.
    void detachFromHost() { m_host = nullptr; }

Q_SIGNALS:
    // Every state this call reports, after the user agent's listeners had it.
    void stateReported(const telvana::sip::CallState &state);

private:
    enum class MediaStep { None, OfferForInvite, AnswerForInvite, OfferIn200, OfferForReInvite, AnswerForReInvite };
    // Outgoing.
    InviteRequest inviteRequest() const;
    void sendInvite();
    void onInviteResponse(const SipMessage &response);
    bool retryInviteWithCredentials(const SipMessage &challenge);
    bool followRedirect(const SipMessage &response);
    void acknowledgeAndEndLateDialog(const SipMessage &response);
    void sendCancel();
    // Incoming.
    void onRingingTimeout();
    void onReInvite(const SipMessage &request);
    void onRefer(const SipMessage &request);
    void onNotify(const SipMessage &request);
    void sendAnswer200(const QByteArray &sdp, bool offerIn200);
    // Media.
    void onLocalDescription(const QByteArray &sdp);
    void onMediaFailed(const QString &reason);
    // Starts a media step and its time limit.
    void beginMediaStep(MediaStep step);
    // Common.
    SipMessage inDialogRequest(const QByteArray &method);
    void sendInDialog(SipMessage request, std::function<void(const SipMessage &)> onResponse, int authAttempt = 0);
    void sendBye();
    void sendReInvite(MediaDirection direction);
    void onReInviteResponse(const SipMessage &response);
    void sendReferNotify(int code, const QString &reason, bool final);
    void report(CallStateKind kind, Originator originator, std::optional<ErrorCause> cause = std::nullopt);
    void deliver(const CallState &state);
    void finish(CallStateKind kind, Originator originator, std::optional<ErrorCause> cause);
    void setupMedia();
    void prepareAnswerMedia();
    void dropPreparedMedia(const QString &why);
    void releasePreparedSlot();
    QByteArray contactHeader() const;
    void log(const QString &text) const;

    SipCallHost *m_host;
    CallDirection m_direction;
    Status m_status = Status::Null;
    CallStateKind m_lastState = CallStateKind::CALL_INITIATION;
    QByteArray m_callId;
    QByteArray m_localTag;
    QByteArray m_remoteTag;
    NameAddress m_localIdentity;
    NameAddress m_remoteIdentity;
    QByteArray m_remoteTarget;
    QList<QByteArray> m_routeSet;
    quint32 m_localCseq = 1;
    quint32 m_remoteCseq = 0;
    SipMessage m_invite; // the initial INVITE (sent or received)
    bool m_provisionalReceived = false;
    bool m_cancelPending = false;
    bool m_cancelSent = false;
    int m_inviteAuthAttempts = 0;
    // The challenges this INVITE met, one per realm (our proxy's, then those
    // further along the path): each retry answers all of them.
    QList<QPair<QByteArray, SipMessage>> m_inviteChallenges;
    bool m_redirected = false; // a 3xx was followed (once only)
    std::optional<CallState> m_endReport;
    QList<QByteArray> m_extraHeaders;
    CallOptions m_options;
    MediaSession *m_media = nullptr;
    // Incoming: the session was made while ringing and holds one of the
    // process's few prepared-answer slots until the call is answered or ends.
    bool m_mediaPrepared = false;
    bool m_holdsPreparedSlot = false;
    bool m_localHold = false;
    bool m_remoteHold = false;
    bool m_muted = false;
    bool m_streamReported = false;
    bool m_remoteAnswerApplied = false; // outgoing: the answer came (in a 18x or the 2xx)
    bool m_answerInAck = false; // incoming without offer: our 200 offered, the ACK answers
    // Answer / re-INVITE bookkeeping.
    MediaStep m_mediaStep = MediaStep::None;
    bool m_reinvitePending = false; // our re-INVITE is out
    bool m_pendingHoldTarget = false; // hold state our re-INVITE asks for
    bool m_refreshingTarget = false; // our re-INVITE only refreshes the target
    int m_targetRefreshRetries = 0; // refused refreshes tried again since the last recovery
    SipMessage m_pendingReInvite; // a received re-INVITE being answered
    bool m_reinviteRemoteHold = false; // hold state the received re-INVITE asks for
    QByteArray m_last2xx;
    QTimer m_2xxTimer;
    QTimer m_ringingTimer;
    QTimer m_mediaStepTimer;
    int m_2xxInterval = 500;
    int m_2xxElapsed = 0;
    std::weak_ptr<SipCall> m_replacedCall;
    // Transferee side: the call placed for a REFER we received.
    QByteArray m_referEventId;
    QList<ReferSubscriber *> m_subscribers;
};

} // namespace telvana::sip
