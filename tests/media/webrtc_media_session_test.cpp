#include "media_test_support.h"

#include "media/sdp_tools.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace telvana;
using namespace telvana::media;
using telvana::media::test::LevelWatch;
using telvana::media::test::negotiate;
using telvana::media::test::toneOptions;
using State = sip::MediaSession::State;

namespace {

constexpr double kToneA = 440.0;
constexpr double kToneB = 1000.0;

struct Call {
    WebRtcMediaSession a{sip::PeerConnectionConfig{}, toneOptions(kToneA)};
    WebRtcMediaSession b{sip::PeerConnectionConfig{}, toneOptions(kToneB)};
    LevelWatch atA;
    LevelWatch atB;

    Call()
    {
        atA.attach(&a);
        atB.attach(&b);
    }
    bool connect()
    {
        return negotiate(a, b) && QTest::qWaitFor([&] { return a.state() == State::Connected && b.state() == State::Connected; }, 15000);
    }
    bool bothHear(qint64 since = 0, int timeoutMs = 8000)
    {
        return QTest::qWaitFor([&] { return atA.heardSince(since, kToneB) && atB.heardSince(since, kToneA); }, timeoutMs);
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
    for (const QByteArray &line : {QByteArray("OPUS/48000/2"), QByteArray("a=fingerprint:"), QByteArray("a=candidate:"),
                                   QByteArray("telephone-event/48000")}) {
        EXPECT_TRUE(call.a.localDescription().contains(line) || offer.toUpper().contains(line.toUpper())) << line.constData();
        EXPECT_TRUE(call.b.localDescription().toUpper().contains(line.toUpper())) << "answer lacks " << line.constData();
    }
    EXPECT_GE(call.a.telephoneEventPayloadType(), 0);
    EXPECT_EQ(call.a.telephoneEventPayloadType(), call.b.telephoneEventPayloadType());
}
