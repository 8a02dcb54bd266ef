#pragma once

#include "sip/media_session.h"

#include <QPointer>

namespace telvana::sip
{

// A media session that negotiates one fixed audio description and carries no
// media. It serves signalling-only peers (the command-line user agent) and
// tests; every step completes on the next turn of the event loop.
class StaticMediaSession : public MediaSession
{
    Q_OBJECT
public:
    explicit StaticMediaSession(QObject *parent = nullptr);

    void createOffer(MediaDirection direction) override;
    void createAnswer(const QByteArray &remoteOfferSdp, MediaDirection direction) override;
    // Keeps the offer; fails on the next turn of the event loop when told to.
    void prepareAnswer(const QByteArray &remoteOfferSdp) override;
    void setRemoteAnswer(const QByteArray &remoteAnswerSdp) override;
    void setMuted(bool muted) override { m_muted = muted; }
    bool isMuted() const override { return m_muted; }
    void setRemoteAudioEnabled(bool enabled) override { m_remoteAudioEnabled = enabled; }
    bool sendDtmf(const QString &tones, int durationMs = 100, int gapMs = 70) override;
    void close() override;
    State state() const override { return m_state; }

    QByteArray lastRemoteSdp() const { return m_remoteSdp; }
    QByteArray lastLocalSdp() const { return m_localSdp; }
    QString sentDtmf() const { return m_sentDtmf; }
    QByteArray preparedOffer() const { return m_preparedOffer; }
    bool failPreparation = false;
    // Offers and answers asked for from now on never come (an engine stuck
    // in a negotiation).
    bool stallNegotiation = false;
    bool remoteAudioEnabled() const { return m_remoteAudioEnabled; }

    static QByteArray sdpFor(MediaDirection direction, quint64 version = 1);

private:
    void connectMedia();

    State m_state = State::New;
    bool m_muted = false;
    bool m_remoteAudioEnabled = true;
    bool m_streamReported = false;
    quint64 m_version = 1;
    QByteArray m_remoteSdp;
    QByteArray m_localSdp;
    QByteArray m_preparedOffer;
    QString m_sentDtmf;
};

class StaticMediaSessionFactory : public MediaSessionFactory
{
public:
    MediaSession *createSession(const PeerConnectionConfig &config, bool audioOnly, QObject *parent) override;
    bool preparesAnswers() const override { return prepareAnswers; }
    void iceServersKnown(const PeerConnectionConfig &config) override { knownIceServers.append(config); }
    bool canAnswer(const QByteArray &) const override { return !refuseOffers; }
    QList<PeerConnectionConfig> configs; // every configuration asked for, in order
    QList<PeerConnectionConfig> knownIceServers; // the user agent's own, at each start
    QList<QPointer<StaticMediaSession>> sessions; // every session made, in order
    bool prepareAnswers = false; // ringing calls get their session at once
    bool failPreparations = false; // ... and their preparation fails
    bool stallNegotiations = false; // new sessions never build an offer or answer
    bool refuseOffers = false; // no incoming offer can be answered
};

} // namespace telvana::sip
