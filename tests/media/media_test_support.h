/*
 * Lets a test run a call between two media sessions in one process and judge it by the tones each
 * side hears. Sessions are built from toneOptions, each gets a LevelWatch, negotiate exchanges
 * their descriptions, and the watches are then queried. A successful negotiate does not mean the
 * media is connected; callers wait for that state themselves.
 */
#pragma once

#include "media/webrtc_media_session.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace telvana::media::test
{

// Recent received audio of one session in test mode.
struct LevelWatch {
    double lastDb = -100.0;
    double lastHz = 0.0;
    qint64 lastLoudAtMs = -1; // when a level above the threshold was last seen
    double lastLoudHz = 0.0;
    int reports = 0;
    QElapsedTimer clock;

    static constexpr double kLoudDb = -35.0;

    // The connection captures this watch by address, so the watch must stay in place while the
    // session can emit. Times in the watch count from this call.
    void attach(WebRtcMediaSession *session)
    {
        clock.start();
        QObject::connect(session, &WebRtcMediaSession::audioLevelMeasured, session, [this](double db, double hz) {
            ++reports;
            lastDb = db;
            lastHz = hz;
            if (db > kLoudDb) {
                lastLoudAtMs = clock.elapsed();
                lastLoudHz = hz;
            }
        });
    }
    // True when a loud level of about `hz` arrived after `sinceMs`.
    bool heardSince(qint64 sinceMs, double hz, double toleranceHz = 25.0) const
    {
        // Only the latest loud report is kept, so another loud tone replaces the wanted one. For
        // 440 Hz the default tolerance accepts 415 to 465 Hz; the initial -1 fails even for
        // sinceMs 0.
        return lastLoudAtMs > sinceMs && std::abs(lastLoudHz - hz) <= toleranceHz;
    }
    // Unlike heardSince, a loud level of any frequency breaks the silence.
    bool silentSince(qint64 sinceMs) const { return lastLoudAtMs <= sinceMs; }
    qint64 now() const { return clock.elapsed(); }
};

inline MediaSessionOptions toneOptions(double hz)
{
    MediaSessionOptions options;
    options.testMode = true;
    options.toneFrequency = hz;
    options.localAddresses = { QStringLiteral("127.0.0.1") };
    options.gatheringTimeoutMs = 5000;
    options.connectTimeoutMs = 15000;
    return options;
}

// Runs one offer/answer between two sessions (A offers with `offerDirection`,
// B answers with `answerDirection`). True when both sides completed.
inline bool negotiate(WebRtcMediaSession &a, WebRtcMediaSession &b,
    sip::MediaDirection offerDirection = sip::MediaDirection::SendRecv,
    sip::MediaDirection answerDirection = sip::MediaDirection::SendRecv, int timeoutMs = 10000)
{
    // The spies exist before the first request, so a signal emitted inside createOffer or
    // createAnswer is counted too.
    QSignalSpy offerSpy(&a, &sip::MediaSession::localDescriptionReady);
    QSignalSpy answerSpy(&b, &sip::MediaSession::localDescriptionReady);
    QSignalSpy appliedSpy(&a, &sip::MediaSession::remoteDescriptionApplied);
    QSignalSpy failA(&a, &sip::MediaSession::failed);
    QSignalSpy failB(&b, &sip::MediaSession::failed);
    a.createOffer(offerDirection);
    // A failure also ends the wait early; the empty spy then tells it from success. Each of the
    // three waits gets the full timeoutMs.
    if (!QTest::qWaitFor([&] { return offerSpy.count() > 0 || failA.count() > 0; }, timeoutMs) || offerSpy.isEmpty()) {
        return false;
    }
    if (qEnvironmentVariableIsSet("TELVANA_DUMP_SDP")) {
        qInfo().noquote() << "offer:\n" << offerSpy.first().first().toByteArray();
    }
    b.createAnswer(offerSpy.first().first().toByteArray(), answerDirection);
    if (!QTest::qWaitFor([&] { return answerSpy.count() > 0 || failB.count() > 0; }, timeoutMs)
        || answerSpy.isEmpty()) {
        return false;
    }
    if (qEnvironmentVariableIsSet("TELVANA_DUMP_SDP")) {
        qInfo().noquote() << "answer:\n" << answerSpy.first().first().toByteArray();
    }
    a.setRemoteAnswer(answerSpy.first().first().toByteArray());
    return QTest::qWaitFor([&] { return appliedSpy.count() > 0 || failA.count() > 0; }, timeoutMs)
        && !appliedSpy.isEmpty();
}

} // namespace telvana::media::test
