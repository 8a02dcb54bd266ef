/*
 * Plays the part of a media engine without any media: offers and answers are built from one fixed
 * SDP text, and their signals come from zero-length timers after the call has returned. The timer
 * callbacks check for Closed first, because close() may come in between. createAnswer and
 * setRemoteAnswer end in connectMedia, which reports the connected state and the remote stream.
 * The factory makes the sessions and hands its failure switches to them.
 */
#include "sip/static_media_session.h"

#include "sip/sdp_direction.h"

#include <QTimer>

namespace telvana::sip
{

StaticMediaSession::StaticMediaSession(QObject *parent)
    : MediaSession(parent)
{
}

QByteArray StaticMediaSession::sdpFor(MediaDirection direction, quint64 version)
{
    return "v=0\r\n"
           "o=- 4242 "
        + QByteArray::number(version)
        + " IN IP4 127.0.0.1\r\n"
          "s=-\r\n"
          "c=IN IP4 127.0.0.1\r\n"
          "t=0 0\r\n"
          "m=audio 9 RTP/AVP 111 101\r\n"
          "a=rtpmap:111 opus/48000/2\r\n"
          "a=rtpmap:101 telephone-event/48000\r\n"
          "a=fmtp:101 0-16\r\n"
          "a="
        + directionAttribute(direction) + "\r\n";
}

// The version grows with each description, so the first has 1 and the next 2, which marks a
// renegotiated SDP as changed. A stalled session stays in Negotiating and emits nothing.
void StaticMediaSession::createOffer(MediaDirection direction)
{
    m_state = State::Negotiating;
    m_localSdp = sdpFor(direction, m_version++);
    if (stallNegotiation)
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_state != State::Closed)
            Q_EMIT localDescriptionReady(m_localSdp);
    });
}

void StaticMediaSession::createAnswer(const QByteArray &remoteOfferSdp, MediaDirection direction)
{
    m_state = State::Negotiating;
    m_remoteSdp = remoteOfferSdp;
    m_localSdp = sdpFor(direction, m_version++);
    if (stallNegotiation)
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_state == State::Closed)
            return;
        Q_EMIT localDescriptionReady(m_localSdp);
        connectMedia();
    });
}

// Success is silent: without failPreparation the offer is only stored, and neither state nor
// signals change.
void StaticMediaSession::prepareAnswer(const QByteArray &remoteOfferSdp)
{
    m_preparedOffer = remoteOfferSdp;
    if (!failPreparation)
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_state == State::Closed)
            return;
        m_state = State::Failed;
        Q_EMIT stateChanged(m_state);
        Q_EMIT failed(QStringLiteral("preparation refused"));
    });
}

void StaticMediaSession::setRemoteAnswer(const QByteArray &remoteAnswerSdp)
{
    m_remoteSdp = remoteAnswerSdp;
    QTimer::singleShot(0, this, [this] {
        if (m_state == State::Closed)
            return;
        Q_EMIT remoteDescriptionApplied();
        connectMedia();
    });
}

// A renegotiation sets the state back to Negotiating, so stateChanged comes again, while
// remoteStreamAdded comes once in the life of the session.
void StaticMediaSession::connectMedia()
{
    if (m_state != State::Connected) {
        m_state = State::Connected;
        Q_EMIT stateChanged(m_state);
    }
    if (!m_streamReported) {
        m_streamReported = true;
        Q_EMIT remoteStreamAdded();
    }
}

bool StaticMediaSession::sendDtmf(const QString &tones, int, int)
{
    if (m_state != State::Connected)
        return false;
    m_sentDtmf += tones;
    return true;
}

void StaticMediaSession::close()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    Q_EMIT stateChanged(m_state);
}

MediaSession *StaticMediaSessionFactory::createSession(const PeerConnectionConfig &config, bool, QObject *parent)
{
    configs.append(config);
    auto *session = new StaticMediaSession(parent);
    // The switches are copied now, so changing them on the factory affects only sessions made
    // later.
    session->failPreparation = failPreparations;
    session->stallNegotiation = stallNegotiations;
    sessions.append(session);
    return session;
}

} // namespace telvana::sip
