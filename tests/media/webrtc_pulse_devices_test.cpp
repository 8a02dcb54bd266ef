#include "media_test_support.h"

#include "media/media_devices.h"
#include "media/webrtc_media_session_factory.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace telvana;
using namespace telvana::media;
using State = sip::MediaSession::State;

// A plays what it receives into the null sink and captures that sink's
// monitor, so B's tone comes back to B only if playback and capture through
// the chosen PulseAudio devices both work.
TEST(WebRtcPulseDevices, CallCapturesAndPlaysThroughTheChosenDevices)
{
    if (QFile::exists(qEnvironmentVariable("TELVANA_PULSE_DIR") + QStringLiteral("/unavailable"))) {
        GTEST_SKIP() << "pulseaudio is not installed";
    }
    MediaDevices devices;
    devices.selectAudioOutput(QStringLiteral("telvana_null_a"));
    devices.selectAudioInput(QStringLiteral("telvana_null_a.monitor"));
    MediaSessionOptions options;
    options.localAddresses = {QStringLiteral("127.0.0.1")};
    WebRtcMediaSessionFactory factory(options, &devices);
    std::unique_ptr<sip::MediaSession> created(factory.createSession({}, true, nullptr));
    auto *a = qobject_cast<WebRtcMediaSession *>(created.get());
    ASSERT_NE(a, nullptr);

    std::vector<MediaReport> reports;
    auto testFactory = WebRtcMediaSessionFactory::testTone(
        1000.0, [&](const MediaReport &r) { reports.push_back(r); }, {QStringLiteral("127.0.0.1")});
    std::unique_ptr<sip::MediaSession> createdB(testFactory->createSession({}, true, nullptr));
    auto *b = qobject_cast<WebRtcMediaSession *>(createdB.get());
    ASSERT_NE(b, nullptr);

    QSignalSpy failedA(a, &sip::MediaSession::failed);
    ASSERT_TRUE(test::negotiate(*a, *b));
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->state() == State::Connected && b->state() == State::Connected; }, 15000));
    const bool echoed = QTest::qWaitFor(
        [&] {
            return std::any_of(reports.begin(), reports.end(), [](const MediaReport &r) {
                return r.kind == MediaReport::Kind::Level && r.rmsDb > -45.0 && std::abs(r.dominantHz - 1000.0) < 30.0;
            });
        },
        10000);
    EXPECT_TRUE(echoed) << "B never heard its own tone back through A's sink and monitor";
    EXPECT_EQ(failedA.count(), 0);
}
