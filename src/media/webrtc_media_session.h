#pragma once

#include "media/audio_analyzer.h"
#include "media/media_session_options.h"
#include "sip/media_session.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GObject GObject;

namespace telvana::media
{

class GstCallbackRelay;
struct ReceiveTaps;

// One call's media over GStreamer's webrtcbin: Opus audio with DTLS-SRTP and
// ICE (STUN, TURN, relay-only on request), whole-SDP offer/answer, hold,
// mute and RFC 4733 DTMF in both directions.
//
// Everything GStreamer's threads report is carried to this object's thread
// before any member or signal is touched.
class WebRtcMediaSession : public sip::MediaSession
{
    Q_OBJECT
public:
    WebRtcMediaSession(
        const sip::PeerConnectionConfig &config, const MediaSessionOptions &options, QObject *parent = nullptr);
    ~WebRtcMediaSession() override;

    void createOffer(sip::MediaDirection direction) override;
    void createAnswer(const QByteArray &remoteOfferSdp, sip::MediaDirection direction) override;
    // Starts the pipeline, applies the offer and builds the answer without
    // setting it: no candidate is gathered and nothing is sent before
    // createAnswer() with the same offer.
    void prepareAnswer(const QByteArray &remoteOfferSdp) override;
    void setRemoteAnswer(const QByteArray &remoteAnswerSdp) override;
    void withdrawOffer(sip::MediaDirection standing) override;
    void setMuted(bool muted) override;
    bool isMuted() const override { return m_muted; }
    void setRemoteAudioEnabled(bool enabled) override;
    bool sendDtmf(const QString &tones, int durationMs = 100, int gapMs = 70) override;
    void close() override;
    State state() const override { return m_state; }

    bool isRemoteAudioEnabled() const { return m_remoteAudioEnabled; }
    // The last local description handed out (with its candidates).
    QByteArray localDescription() const { return m_lastSentLocalSdp; }
    QByteArray remoteDescription() const { return m_remoteSdp; }
    // Whether both sides agreed on telephone events (the payload type, or -1).
    int telephoneEventPayloadType() const { return m_negotiatedDtmfPt; }
    // Whether we currently send audio (negotiated direction allows it).
    bool isSending() const { return m_sendAllowed; }

    // Moves the call's playback (or capture) to another PulseAudio device
    // while it runs; the next pipeline opens it directly. No-op in test mode.
    void switchOutputDevice(const QString &deviceId);
    void switchInputDevice(const QString &deviceId);
    // The tag of this session's PulseAudio streams ("telvana.stream").
    QString streamTag() const { return m_streamTag; }

    // How long the received audio waits before it may be played (the jitter
    // buffer and what else the receive path holds), as the pipeline reports
    // it to a synchronised sound output; -1 before the far end's audio flows.
    int receiveLatencyMs() const;

    // Pipelines of all sessions still alive in the process (teardown check).
    static int livePipelineCount();
    // Whether createAnswer() can answer this offer: Opus audio in a
    // description webrtcbin reads.
    static bool canAnswer(const QByteArray &offerSdp);

Q_SIGNALS:
    // Test mode: one measurement of the received audio, about ten per second.
    void audioLevelMeasured(double rmsDb, double dominantHz);
    // A telephone event (DTMF digit) arrived from the far end.
    void dtmfReceived(const QString &digit);
    // A telephone event of ours left the pipeline towards the far end.
    void dtmfSent(const QString &digit);

private:
    friend struct WebRtcSessionCallbacks;
    enum class Step { None, Offer, Answer, RemoteAnswer, Prepare };

    // Pipeline building (each step's link checked; a failure is reported with its reason).
    struct PipelineParts;
    bool ensurePipeline(int opusPt, int dtmfPt);
    bool makeElements(PipelineParts &parts);
    void configureDevices(const PipelineParts &parts);
    bool linkSendChain(const PipelineParts &parts, QString *error);
    bool linkReceiveChain(const PipelineParts &parts, QString *error);
    void configureIce(GstElement *webrtc);
    void keepWaitingForNomination(GObject *agent) const;
    bool linkToWebrtc(const PipelineParts &parts, QString *error);
    void setCodecPreferences(GstElement *webrtc);
    void connectPipelineSignals(const PipelineParts &parts);
    void teardown();
    void createOfferNow();
    void createAnswerNow();
    void onDescriptionText(const QByteArray &sdp, bool offer);
    void setLocal(const QByteArray &sdp, bool offer);
    void onLocalSet();
    void onRemoteSet();
    void finishLocalDescription();
    void onGatheringStateChanged();
    void onConnectionStateChanged();
    void onPipelineError(const QString &reason);
    void fail(const QString &reason);
    void setState(State state);
    void updateSending();
    // The send and playback volumes from mute, hold and the remote-audio switch.
    void applyVolumes();
    void startConnectTimer();
    void nextDtmf();
    void moveStreams(bool output, const QString &deviceId);

    sip::PeerConnectionConfig m_config;
    MediaSessionOptions m_options;
    std::shared_ptr<GstCallbackRelay> m_relay;
    std::shared_ptr<ReceiveTaps> m_taps;

    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    GstElement *m_sendVolume = nullptr;
    GstElement *m_sendValve = nullptr;
    GstElement *m_dtmfSource = nullptr;
    GstElement *m_dtmfMux = nullptr;
    GstElement *m_receiveVolume = nullptr;

    State m_state = State::New;
    Step m_step = Step::None;
    bool m_waitingForGathering = false;
    bool m_awaitingAnswer = false;
    // An offer or answer asked for while the far end's answer to our last
    // offer is still being applied: started once it is.
    std::function<void()> m_afterRemoteAnswer;
    bool m_muted = false;
    bool m_remoteAudioEnabled = true;
    bool m_sendAllowed = true;
    // We hold the call (our last offer put the far end on hold): nothing of
    // our microphone goes out and nothing of the far end is played, whatever
    // the direction we offered. Set as the hold is offered, cleared once the
    // far end has taken the offer that resumes the call.
    bool m_holding = false;
    bool m_offeredHold = false;
    int m_opusPt = 111;
    int m_dtmfPt = 101;
    int m_negotiatedDtmfPt = -1;
    sip::MediaDirection m_localDirection = sip::MediaDirection::SendRecv;
    sip::MediaDirection m_remoteDirection = sip::MediaDirection::SendRecv;
    QByteArray m_pendingRemote;
    // A ringing call's offer, applied ahead of createAnswer(), and the answer
    // built for it (empty until webrtcbin has made it).
    QByteArray m_preparedOffer;
    QByteArray m_preparedAnswer;
    bool m_answerWhenPrepared = false;
    QByteArray m_localSdp;
    QByteArray m_remoteSdp;
    QByteArray m_lastSentLocalSdp;
    QList<QByteArray> m_localCandidates;

    QString m_streamTag;
    // Started by each negotiation: the times of its steps go to the debug log.
    QElapsedTimer m_stepClock;
    QTimer m_gatheringTimer;
    QTimer m_connectTimer;
    QTimer m_dtmfTimer;
    // Watches a connected call for the far end's media (mediaLossTimeoutMs).
    QTimer m_mediaWatch;
    qint64 m_mediaExpectedSinceMs = 0; // monotonic ms
    void checkMediaFlow();
    bool expectsRemoteMedia() const;
    struct DtmfStep {
        int event = -1; // -1: a gap
        bool start = false;
        int ms = 0;
    };
    QQueue<DtmfStep> m_dtmfSteps;
};

} // namespace telvana::media
