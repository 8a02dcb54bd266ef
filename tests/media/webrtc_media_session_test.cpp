#include "media/call_latency.h"
#include "media/sdp_tools.h"
#include "media_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::media;
using telvana::media::test::LevelWatch;
using telvana::media::test::negotiate;
using telvana::media::test::toneOptions;
using State = sip::MediaSession::State;

namespace
{

constexpr double kToneA = 440.0;
constexpr double kToneB = 1000.0;

struct Call {
    WebRtcMediaSession a { sip::PeerConnectionConfig {}, toneOptions(kToneA) };
    WebRtcMediaSession b { sip::PeerConnectionConfig {}, toneOptions(kToneB) };
    LevelWatch atA;
    LevelWatch atB;

    Call()
    {
        atA.attach(&a);
        atB.attach(&b);
    }
    bool connect()
    {
        return negotiate(a, b)
            && QTest::qWaitFor([&] { return a.state() == State::Connected && b.state() == State::Connected; }, 15000);
    }
    bool bothHear(qint64 since = 0, int timeoutMs = 8000)
    {
        return QTest::qWaitFor(
            [&] { return atA.heardSince(since, kToneB) && atB.heardSince(since, kToneA); }, timeoutMs);
    }
};

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

TEST(WebRtcMediaSession, TwoEnginesHearEachOthersTone)
{
    Call call;
    ASSERT_TRUE(call.connect());
    EXPECT_TRUE(call.bothHear()) << "A last heard " << call.atA.lastLoudHz << " Hz, B " << call.atB.lastLoudHz << " Hz";

    // The offer and the answer are whole SDP: Opus, DTLS fingerprint, candidates, telephone events.
    const QByteArray offer = call.a.localDescription();
    for (const QByteArray &line : { QByteArray("OPUS/48000/2"), QByteArray("a=fingerprint:"),
             QByteArray("a=candidate:"), QByteArray("telephone-event/48000") }) {
        EXPECT_TRUE(call.a.localDescription().contains(line) || offer.toUpper().contains(line.toUpper()))
            << line.constData();
        EXPECT_TRUE(call.b.localDescription().toUpper().contains(line.toUpper()))
            << "answer lacks " << line.constData();
    }
    EXPECT_FALSE(offer.contains("trickle")) << "SIP carries whole descriptions";
    EXPECT_GE(call.a.telephoneEventPayloadType(), 0);
    EXPECT_EQ(call.a.telephoneEventPayloadType(), call.b.telephoneEventPayloadType());
}

// Each end holds the other's voice only as long as a voice call's jitter
// buffer, not for GStreamer's streaming default of 200 ms: this wait is part
// of the delay of every word heard.
TEST(WebRtcMediaSession, TheReceivedVoiceWaitsOnlyForTheVoiceJitterBuffer)
{
    Call call;
    ASSERT_TRUE(call.connect());
    ASSERT_TRUE(call.bothHear());
    for (const WebRtcMediaSession *end : { &call.a, &call.b }) {
        const int held = end->receiveLatencyMs();
        EXPECT_GE(held, kVoiceJitterBufferMs);
        EXPECT_LT(held, kVoiceJitterBufferMs + 40) << "only the decoder may add to the jitter buffer's wait";
    }
}

TEST(WebRtcMediaSession, MuteSilencesTheCapturedAudioAtTheFarEnd)
{
    Call call;
    ASSERT_TRUE(call.connect());
    ASSERT_TRUE(call.bothHear());

    call.a.setMuted(true);
    EXPECT_TRUE(call.a.isMuted());
    QTest::qWait(600);
    const qint64 mutedAt = call.atB.now();
    QTest::qWait(1200);
    EXPECT_TRUE(call.atB.silentSince(mutedAt)) << "B still hears A's tone while A is muted";
    EXPECT_TRUE(call.atA.heardSince(mutedAt, kToneB)) << "mute must not silence what A hears";

    call.a.setMuted(false);
    const qint64 unmutedAt = call.atB.now();
    EXPECT_TRUE(QTest::qWaitFor([&] { return call.atB.heardSince(unmutedAt, kToneA); }, 5000));
}

TEST(WebRtcMediaSession, HoldSilencesTheHeldDirectionAndResumeRestoresIt)
{
    Call call;
    ASSERT_TRUE(call.connect());
    ASSERT_TRUE(call.bothHear());

    // A holds B: re-offer sendonly, B answers recvonly, A switches B's audio off.
    ASSERT_TRUE(negotiate(call.a, call.b, sip::MediaDirection::SendOnly, sip::MediaDirection::RecvOnly));
    call.a.setRemoteAudioEnabled(false);
    EXPECT_EQ(sdp_tools::direction(call.a.localDescription()), sip::MediaDirection::SendOnly);
    EXPECT_EQ(sdp_tools::direction(call.b.localDescription()), sip::MediaDirection::RecvOnly);
    EXPECT_TRUE(call.a.isSending());
    EXPECT_FALSE(call.b.isSending());
    QTest::qWait(600);
    const qint64 heldAt = call.atA.now();
    QTest::qWait(1500);
    EXPECT_TRUE(call.atA.silentSince(heldAt)) << "A still hears B while B is held";
    // The holder's microphone does not reach the held party either.
    EXPECT_TRUE(call.atB.silentSince(heldAt)) << "B still hears A while A holds it";
    EXPECT_EQ(call.a.state(), sip::MediaSession::State::Connected);

    // Resume.
    ASSERT_TRUE(negotiate(call.a, call.b));
    call.a.setRemoteAudioEnabled(true);
    EXPECT_TRUE(call.b.isSending());
    const qint64 resumedAt = call.atA.now();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return call.atA.heardSince(resumedAt, kToneB) && call.atB.heardSince(resumedAt, kToneA); }, 6000))
        << "after resume A heard " << call.atA.lastLoudHz << " Hz";
}

// The signalling side takes a hold as done once the 200 OK's answer is handed
// over, and may ask for the resume offer at once (a refused transfer resumes
// the call straight away): the offer waits until the answer is set instead of
// failing as a second negotiation.
TEST(WebRtcMediaSession, AnOfferAskedForWhileTheLastAnswerIsBeingSetFollowsIt)
{
    Call call;
    ASSERT_TRUE(call.connect());
    ASSERT_TRUE(call.bothHear());

    QSignalSpy holdOffer(&call.a, &sip::MediaSession::localDescriptionReady);
    call.a.createOffer(sip::MediaDirection::SendOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !holdOffer.isEmpty(); }, 10000));
    QSignalSpy holdAnswer(&call.b, &sip::MediaSession::localDescriptionReady);
    call.b.createAnswer(holdOffer.first().first().toByteArray(), sip::MediaDirection::RecvOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !holdAnswer.isEmpty(); }, 10000));

    QSignalSpy failed(&call.a, &sip::MediaSession::failed);
    QSignalSpy applied(&call.a, &sip::MediaSession::remoteDescriptionApplied);
    QSignalSpy resumeOffer(&call.a, &sip::MediaSession::localDescriptionReady);
    call.a.setRemoteAnswer(holdAnswer.first().first().toByteArray());
    call.a.createOffer(sip::MediaDirection::SendRecv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !resumeOffer.isEmpty() || !failed.isEmpty(); }, 10000));
    ASSERT_TRUE(failed.isEmpty()) << failed.first().first().toString().toStdString();
    ASSERT_EQ(resumeOffer.size(), 1);
    EXPECT_EQ(applied.size(), 1) << "the hold's answer is set first";
    EXPECT_EQ(sdp_tools::direction(resumeOffer.first().first().toByteArray()), sip::MediaDirection::SendRecv);

    QSignalSpy resumeAnswer(&call.b, &sip::MediaSession::localDescriptionReady);
    call.b.createAnswer(resumeOffer.first().first().toByteArray(), sip::MediaDirection::SendRecv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !resumeAnswer.isEmpty(); }, 10000));
    call.a.setRemoteAnswer(resumeAnswer.first().first().toByteArray());
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.size() == 2 || !failed.isEmpty(); }, 10000));
    EXPECT_TRUE(failed.isEmpty());
    const qint64 resumedAt = call.atA.now();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return call.atA.heardSince(resumedAt, kToneB) && call.atB.heardSince(resumedAt, kToneA); }, 6000));
}

// A re-offer the far end never answers (the re-INVITE was refused on the way,
// or met the far end's own): withdrawn, the session is as it was, and the far
// end's offer that follows is answered. Both a plain and a hold offer.
TEST(WebRtcMediaSession, AWithdrawnOfferLeavesTheSessionReadyForTheFarEndsOffer)
{
    Call call;
    ASSERT_TRUE(call.connect());
    ASSERT_TRUE(call.bothHear());
    for (const sip::MediaDirection refused : { sip::MediaDirection::SendRecv, sip::MediaDirection::SendOnly }) {
        SCOPED_TRACE(int(refused));
        QSignalSpy offer(&call.a, &sip::MediaSession::localDescriptionReady);
        call.a.createOffer(refused);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !offer.isEmpty(); }, 10000));
        QSignalSpy failed(&call.a, &sip::MediaSession::failed);
        call.a.withdrawOffer(sip::MediaDirection::SendRecv);

        // B's own offer (say, its target refresh) is answered by A.
        ASSERT_TRUE(negotiate(call.b, call.a));
        EXPECT_TRUE(failed.isEmpty()) << failed.value(0).value(0).toString().toStdString();
        EXPECT_EQ(call.a.state(), sip::MediaSession::State::Connected);
        const qint64 after = call.atA.now();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return call.atA.heardSince(after, kToneB) && call.atB.heardSince(after, kToneA); }, 6000))
            << "the refused offer left the call silent";
    }
}

TEST(WebRtcMediaSession, TheAnsweringSideCanHoldAndResumeToo)
{
    Call call;
    ASSERT_TRUE(call.connect());
    ASSERT_TRUE(call.bothHear());

    // B (the first answerer) now offers: B holds A.
    ASSERT_TRUE(negotiate(call.b, call.a, sip::MediaDirection::SendOnly, sip::MediaDirection::RecvOnly));
    call.b.setRemoteAudioEnabled(false);
    EXPECT_FALSE(call.a.isSending());
    QTest::qWait(600);
    const qint64 heldAt = call.atB.now();
    QTest::qWait(1200);
    EXPECT_TRUE(call.atB.silentSince(heldAt)) << "B still hears A while A is held";
    EXPECT_TRUE(call.atA.silentSince(heldAt)) << "the held party still hears the holder";

    ASSERT_TRUE(negotiate(call.b, call.a));
    call.b.setRemoteAudioEnabled(true);
    const qint64 resumedAt = call.atB.now();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return call.atB.heardSince(resumedAt, kToneA) && call.atA.heardSince(resumedAt, kToneB); }, 6000));
    EXPECT_TRUE(call.a.sendDtmf(QStringLiteral("5"))) << "telephone events stay negotiated after the re-offer";
}

// A far end that goes away without a word (its BYE lost) stops its media:
// once none has come for the limit, the session says the call is lost; a
// call that is merely held (nothing expected) is not.
TEST(WebRtcMediaSession, AFarEndWhoseMediaStopsIsReportedLost)
{
    MediaSessionOptions options = toneOptions(kToneA);
    options.mediaLossTimeoutMs = 1500;
    WebRtcMediaSession a { sip::PeerConnectionConfig {}, options };
    WebRtcMediaSession b { sip::PeerConnectionConfig {}, toneOptions(kToneB) };
    ASSERT_TRUE(negotiate(a, b));
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.state() == State::Connected; }, 15000));
    QSignalSpy lost(&a, &sip::MediaSession::mediaLost);

    // Held by us: the far end sends nothing we wait for.
    ASSERT_TRUE(negotiate(a, b, sip::MediaDirection::SendOnly, sip::MediaDirection::RecvOnly));
    QTest::qWait(3000);
    EXPECT_TRUE(lost.isEmpty()) << "a held call was taken as lost";
    ASSERT_TRUE(negotiate(a, b));
    QTest::qWait(2500);
    EXPECT_TRUE(lost.isEmpty()) << "a call with media flowing was taken as lost";

    b.close();
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.isEmpty(); }, 8000));
    EXPECT_GE(waited.elapsed(), 1000);
    EXPECT_EQ(lost.size(), 1);
}

TEST(WebRtcMediaSession, DtmfLeavesAsTelephoneEventsAndArrivesAsDigits)
{
    Call call;
    EXPECT_FALSE(call.a.sendDtmf(QStringLiteral("1"))) << "no DTMF before the media is connected";
    ASSERT_TRUE(call.connect());
    ASSERT_TRUE(call.bothHear());

    QStringList sent;
    QStringList received;
    QObject::connect(&call.a, &WebRtcMediaSession::dtmfSent, &call.a, [&](const QString &d) { sent << d; });
    QObject::connect(&call.b, &WebRtcMediaSession::dtmfReceived, &call.b, [&](const QString &d) { received << d; });
    EXPECT_FALSE(call.a.sendDtmf(QStringLiteral("1x"))) << "an invalid tone is refused";
    ASSERT_TRUE(call.a.sendDtmf(QStringLiteral("1#*")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 3; }, 5000))
        << "received " << received.join(QLatin1Char(',')).toStdString() << " sent "
        << sent.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(sent.join(QString()), QStringLiteral("1#*"));
    EXPECT_EQ(received.join(QString()), QStringLiteral("1#*"));

    // The answerer sends telephone events too.
    QStringList receivedByA;
    QObject::connect(&call.a, &WebRtcMediaSession::dtmfReceived, &call.a, [&](const QString &d) { receivedByA << d; });
    ASSERT_TRUE(call.b.sendDtmf(QStringLiteral("9D")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return receivedByA.size() >= 2; }, 5000));
    EXPECT_EQ(receivedByA.join(QString()), QStringLiteral("9D"));

    // Audio keeps flowing after the digits.
    const qint64 after = call.atB.now();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return call.atB.heardSince(after, kToneA) && call.atA.heardSince(after, kToneB); }, 4000));
}

TEST(WebRtcMediaSession, AnswerThatIsNotSdpIsReportedAsFailure)
{
    WebRtcMediaSession a { sip::PeerConnectionConfig {}, toneOptions(kToneA) };
    QSignalSpy offer(&a, &sip::MediaSession::localDescriptionReady);
    QSignalSpy failed(&a, &sip::MediaSession::failed);
    a.createOffer(sip::MediaDirection::SendRecv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offer.isEmpty(); }, 8000));
    a.setRemoteAnswer(QByteArrayLiteral("this is not sdp"));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(a.state(), sip::MediaSession::State::Failed);
}

TEST(WebRtcMediaSession, OfferWithoutOpusIsRefused)
{
    WebRtcMediaSession b { sip::PeerConnectionConfig {}, toneOptions(kToneB) };
    QSignalSpy failed(&b, &sip::MediaSession::failed);
    b.createAnswer(
        QByteArrayLiteral("v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 0\r\n"
                          "a=rtpmap:0 PCMU/8000\r\n"),
        sip::MediaDirection::SendRecv);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(b.state(), sip::MediaSession::State::Failed);
}

TEST(WebRtcMediaSession, UnreachablePeerFailsWithinTheConnectBound)
{
    MediaSessionOptions options = toneOptions(kToneA);
    options.connectTimeoutMs = 2000;
    WebRtcMediaSession a { sip::PeerConnectionConfig {}, options };
    WebRtcMediaSession b { sip::PeerConnectionConfig {}, toneOptions(kToneB) };
    QSignalSpy offer(&a, &sip::MediaSession::localDescriptionReady);
    QSignalSpy answer(&b, &sip::MediaSession::localDescriptionReady);
    QSignalSpy failed(&a, &sip::MediaSession::failed);
    a.createOffer(sip::MediaDirection::SendRecv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offer.isEmpty(); }, 8000));
    b.createAnswer(offer.first().first().toByteArray(), sip::MediaDirection::SendRecv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answer.isEmpty(); }, 8000));
    b.close(); // the far end is gone before A's checks start

    // The answer's candidates now point at nothing.
    QByteArray dead;
    for (const QByteArray &line : answer.first().first().toByteArray().split('\n')) {
        if (!line.startsWith("a=candidate:")) {
            dead += line + '\n';
        }
    }
    dead.replace("a=mid:", "a=candidate:1 1 UDP 2015364095 127.0.0.1 9 typ host\r\na=mid:");
    a.setRemoteAnswer(dead);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 8000));
    EXPECT_EQ(a.state(), sip::MediaSession::State::Failed);
}

TEST(WebRtcMediaSession, CloseReleasesPipelinesAndThreads)
{
    auto runCall = [] {
        Call call;
        ASSERT_TRUE(call.connect());
        ASSERT_TRUE(call.bothHear());
        QSignalSpy states(&call.a, &sip::MediaSession::stateChanged);
        QSignalSpy failures(&call.a, &sip::MediaSession::failed);
        call.a.close();
        EXPECT_EQ(call.a.state(), sip::MediaSession::State::Closed);
        QTest::qWait(200);
        EXPECT_EQ(states.count(), 1) << "only the Closed state is reported after close()";
        EXPECT_EQ(failures.count(), 0);
    };
    runCall();
    QTest::qWait(500);
    EXPECT_EQ(WebRtcMediaSession::livePipelineCount(), 0);
    const int threadsAfterFirst = threadCount();
    for (int i = 0; i < 3; ++i) {
        runCall();
    }
    QTest::qWait(500);
    EXPECT_EQ(WebRtcMediaSession::livePipelineCount(), 0);
    // GLib keeps a few idle pool threads; one call's worth would be dozens.
    EXPECT_LE(threadCount(), threadsAfterFirst + 6) << "threads after first call " << threadsAfterFirst;
}

// A ringing call's answer is prepared from the offer (pipeline started, offer
// applied): nothing reaches the caller until createAnswer(), which may come
// before or after the preparation is done and carries the answer's direction.
TEST(WebRtcMediaSession, APreparedAnswerWaitsForTheAnswerThenConnects)
{
    struct Case {
        const char *name;
        bool answerBeforePrepared;
        sip::MediaDirection direction;
        QByteArray directionLine;
    };
    const Case cases[] = {
        { "answered while preparing", true, sip::MediaDirection::SendRecv, "a=sendrecv" },
        { "answered once prepared", false, sip::MediaDirection::SendRecv, "a=sendrecv" },
        { "answered on hold once prepared", false, sip::MediaDirection::SendOnly, "a=sendonly" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Call call;
        QSignalSpy offers(&call.a, &sip::MediaSession::localDescriptionReady);
        QSignalSpy answers(&call.b, &sip::MediaSession::localDescriptionReady);
        QSignalSpy bStates(&call.b, &sip::MediaSession::stateChanged);
        QSignalSpy failures(&call.b, &sip::MediaSession::failed);
        call.a.createOffer(sip::MediaDirection::SendRecv);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !offers.isEmpty(); }, 10000));
        const QByteArray offer = offers.first().first().toByteArray();

        call.b.prepareAnswer(offer);
        if (!c.answerBeforePrepared) {
            QTest::qWait(400);
            EXPECT_TRUE(answers.isEmpty()) << "no answer leaves before createAnswer()";
            EXPECT_TRUE(bStates.isEmpty());
            EXPECT_EQ(call.b.state(), State::New);
            EXPECT_TRUE(call.b.localDescription().isEmpty());
            EXPECT_NE(call.a.state(), State::Connected);
        }
        call.b.createAnswer(offer, c.direction);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty() || !failures.isEmpty(); }, 10000));
        ASSERT_TRUE(failures.isEmpty()) << failures.first().first().toString().toStdString();
        const QByteArray answer = answers.first().first().toByteArray();
        EXPECT_TRUE(answer.contains(c.directionLine)) << answer.constData();
        EXPECT_TRUE(answer.contains("a=candidate:"));
        EXPECT_TRUE(answer.toUpper().contains("TELEPHONE-EVENT/48000"));

        call.a.setRemoteAnswer(answer);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return call.a.state() == State::Connected && call.b.state() == State::Connected; }, 15000));
        if (c.direction == sip::MediaDirection::SendRecv) {
            EXPECT_TRUE(call.bothHear());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return call.atA.heardSince(0, kToneB); }, 8000)) << "B still sends";
        }
        EXPECT_EQ(answers.size(), 1);
    }
}

TEST(WebRtcMediaSession, APreparedAnswerClosedWhileRingingReleasesItsPipeline)
{
    QTest::qWait(300);
    const int before = WebRtcMediaSession::livePipelineCount();
    {
        Call call;
        QSignalSpy offers(&call.a, &sip::MediaSession::localDescriptionReady);
        call.a.createOffer(sip::MediaDirection::SendRecv);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !offers.isEmpty(); }, 10000));
        QSignalSpy failures(&call.b, &sip::MediaSession::failed);
        QSignalSpy answers(&call.b, &sip::MediaSession::localDescriptionReady);
        call.b.prepareAnswer(offers.first().first().toByteArray());
        EXPECT_EQ(WebRtcMediaSession::livePipelineCount(), before + 2);
        QTest::qWait(200);
        call.b.close();
        EXPECT_EQ(call.b.state(), State::Closed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return WebRtcMediaSession::livePipelineCount() == before + 1; }, 3000))
            << "only the caller's pipeline is left";
        EXPECT_TRUE(failures.isEmpty());
        EXPECT_TRUE(answers.isEmpty());
        call.b.createAnswer(offers.first().first().toByteArray(), sip::MediaDirection::SendRecv);
        QTest::qWait(100);
        EXPECT_TRUE(answers.isEmpty()) << "a closed session answers nothing";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return WebRtcMediaSession::livePipelineCount() == before; }, 3000));
}

// An offer the engine cannot answer is not prepared: createAnswer() refuses it
// as before.
TEST(WebRtcMediaSession, AnOfferWithoutOpusIsNotPrepared)
{
    WebRtcMediaSession session { sip::PeerConnectionConfig {}, toneOptions(kToneA) };
    QSignalSpy failures(&session, &sip::MediaSession::failed);
    const int before = WebRtcMediaSession::livePipelineCount();
    const QByteArray pcmuOnly = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 RTP/AVP 0\r\n"
                                "c=IN IP4 127.0.0.1\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n";
    session.prepareAnswer(pcmuOnly);
    EXPECT_EQ(WebRtcMediaSession::livePipelineCount(), before);
    EXPECT_EQ(session.state(), State::New);
    EXPECT_TRUE(failures.isEmpty());
    session.createAnswer(pcmuOnly, sip::MediaDirection::SendRecv);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(session.state(), State::Failed);
}

// The answering side's ICE agent starts its checks as soon as the answer is
// set locally, but the far end can nominate a pair only once our answer has
// reached it, and the answer waits for ICE gathering (up to its bound) when a
// STUN server is slow. The agent must not give up on the far end meanwhile:
// the answer held back to the end of the gathering bound still connects.
TEST(WebRtcMediaSession, AnAnswerHeldBackBySlowGatheringStillConnects)
{
    // A STUN server whose name does not resolve holds the ICE agent's
    // gathering open (as a slow server does) until our bound sends what we have.
    sip::PeerConnectionConfig slowStun;
    slowStun.iceServers = { sip::IceServer { { QStringLiteral("stun:stun.telvana.invalid:3478") }, {}, {} } };
    MediaSessionOptions options = toneOptions(kToneB);
    // Longer than the ICE agent's usual wait for the far end's nomination.
    options.gatheringTimeoutMs = 6000;
    WebRtcMediaSession a { sip::PeerConnectionConfig {}, toneOptions(kToneA) };
    WebRtcMediaSession b { slowStun, options };
    LevelWatch atA;
    atA.attach(&a);
    QSignalSpy offers(&a, &sip::MediaSession::localDescriptionReady);
    QSignalSpy answers(&b, &sip::MediaSession::localDescriptionReady);
    QSignalSpy failures(&b, &sip::MediaSession::failed);
    a.createOffer(sip::MediaDirection::SendRecv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offers.isEmpty(); }, 10000));

    QElapsedTimer held;
    held.start();
    b.createAnswer(offers.first().first().toByteArray(), sip::MediaDirection::SendRecv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty() || !failures.isEmpty(); }, 15000));
    ASSERT_TRUE(failures.isEmpty()) << "after " << held.elapsed()
                                    << " ms: " << failures.first().first().toString().toStdString();
    EXPECT_GE(held.elapsed(), 5500) << "gathering was not held up: the case shows nothing";
    a.setRemoteAnswer(answers.first().first().toByteArray());
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.state() == State::Connected && b.state() == State::Connected; }, 10000))
        << "A " << int(a.state()) << ", B " << int(b.state());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return atA.heardSince(0, kToneB); }, 8000));
}
