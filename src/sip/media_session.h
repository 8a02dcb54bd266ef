#pragma once

// The media side of one SIP call, as the SIP user agent sees it. The user agent
// owns the signalling (INVITE, re-INVITE, ACK, BYE) and hands whole SDP bodies
// to and from a MediaSession; the WebRTC engine implements it. All methods are
// called on the thread that owns the object; every signal must be emitted on
// that thread too (an engine with streaming threads marshals them back first).
//
// One negotiation runs at a time: the user agent waits for
// localDescriptionReady() or failed() before it starts the next one.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace telvana::sip
{

// One ICE server of the peer connection configuration.
struct IceServer {
    QStringList urls; // "stun:host:port", "turn:host:port?transport=udp", ...
    QString username; // empty for STUN
    QString credential; // empty for STUN
    bool operator==(const IceServer &) const = default;
};

// The "pcConfig" of the call options: ICE servers and the transport policy.
struct PeerConnectionConfig {
    QList<IceServer> iceServers;
    bool relayOnly = false; // iceTransportPolicy "relay" (true) or "all" (false)
    bool operator==(const PeerConnectionConfig &) const = default;
};

// The direction attribute of the audio stream in an SDP body.
enum class MediaDirection { SendRecv, SendOnly, RecvOnly, Inactive };

class MediaSession : public QObject
{
    Q_OBJECT
public:
    enum class State {
        New, // created, nothing negotiated yet
        Negotiating, // an offer or answer is being built (ICE gathering included)
        Connecting, // both descriptions are set, ICE/DTLS are connecting
        Connected, // media flows
        Failed, // ICE or DTLS failed; the call cannot carry media
        Closed, // close() was called
    };
    Q_ENUM(State)

    using QObject::QObject;
    ~MediaSession() override = default;

    // Builds a local offer whose audio stream carries `direction` (SendRecv for a
    // new call or a resume, SendOnly to put the far end on hold). Emits
    // localDescriptionReady() with the whole SDP once ICE gathering is complete
    // (bounded by the engine's own time-out), or failed().
    virtual void createOffer(MediaDirection direction) = 0;

    // Applies a remote offer (a new call or a re-INVITE) and builds the answer.
    // `direction` is the exact direction the answer must carry; the user agent has
    // already combined the offer's direction with the local hold state. Emits
    // localDescriptionReady() with the whole answer SDP, or failed().
    virtual void createAnswer(const QByteArray &remoteOfferSdp, MediaDirection direction) = 0;

    // Called while an incoming call rings, with the INVITE's offer, by a user
    // agent whose factory prepares answers: the engine may get ready for a
    // later createAnswer() with the same offer (start its pipeline, apply the
    // offer, build the answer) so that answering only sends it. Nothing leaves
    // for the far end before createAnswer(). It emits no signal but failed();
    // the user agent then drops the session and answers with a new one.
    virtual void prepareAnswer(const QByteArray &remoteOfferSdp) { Q_UNUSED(remoteOfferSdp); }

    // Applies the remote answer to our last offer. Emits remoteDescriptionApplied()
    // or failed().
    virtual void setRemoteAnswer(const QByteArray &remoteAnswerSdp) = 0;

    // Our last offer was refused (a re-INVITE answered with an error): the
    // session goes back to what was negotiated before, our audio going as
    // `standing` says, so that the next offer either side makes finds it
    // ready. Emits nothing but failed().
    virtual void withdrawOffer(MediaDirection standing) { Q_UNUSED(standing); }

    // Stops (true) or restarts (false) sending microphone audio; the negotiated
    // session is not touched.
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() const = 0;

    // Switches playback of the far end's audio (off while the call is held).
    virtual void setRemoteAudioEnabled(bool enabled) = 0;

    // Sends DTMF tones ("0"-"9", "*", "#", "A"-"D") as RTP telephone events
    // (RFC 4733), with the given tone duration and inter-tone gap. Returns false
    // when the session cannot send them (no media yet, no telephone-event payload).
    virtual bool sendDtmf(const QString &tones, int durationMs = 100, int gapMs = 70) = 0;

    // Releases the media. No signal is emitted after close() except
    // stateChanged(Closed).
    virtual void close() = 0;

    virtual State state() const = 0;

Q_SIGNALS:
    void localDescriptionReady(const QByteArray &sdp);
    void remoteDescriptionApplied();
    // The first remote audio stream has arrived (the call's STREAM report).
    void remoteStreamAdded();
    void stateChanged(telvana::sip::MediaSession::State state);
    // A negotiation step or the media failed; `reason` is for the log.
    void failed(const QString &reason);
    // The far end's media stopped arriving while the call should carry it
    // (the engine's own limit): the far end is gone.
    void mediaLost();
};

// Creates one MediaSession per call. The user agent owns the factory's products
// (parented to `parent`) and closes them when the call ends.
class MediaSessionFactory
{
public:
    virtual ~MediaSessionFactory() = default;
    virtual MediaSession *createSession(const PeerConnectionConfig &config, bool audioOnly, QObject *parent) = 0;
    // Whether a ringing call should get its session at once and prepare its
    // answer with it (see MediaSession::prepareAnswer()).
    virtual bool preparesAnswers() const { return false; }
    // Whether a call with this offer could be answered at all (a codec in
    // common, a description the engine can read). A call whose offer cannot
    // is refused before it rings.
    virtual bool canAnswer(const QByteArray &offerSdp) const
    {
        Q_UNUSED(offerSdp);
        return true;
    }
    // The user agent's own ICE servers, known when it starts: an engine may get
    // ready for calls that use them (for instance look up server names).
    virtual void iceServersKnown(const PeerConnectionConfig &config) { Q_UNUSED(config); }
};

} // namespace telvana::sip
