#include "media/media_devices.h"
#include "media/webrtc_media_session_factory.h"
#include "media_test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::media;
using State = sip::MediaSession::State;

namespace
{

// Blocks for up to 5 seconds and returns only standard output, so a command that cannot start
// gives an empty array. Trimming lets a printed module index be passed straight back as an
// argument.
QByteArray pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(5000);
    return process.readAllStandardOutput().trimmed();
}

// Name of the device that carries the stream tagged `tag` ("sink-inputs" on
// "sinks", or "source-outputs" on "sources").
QString deviceOfStream(const QString &streams, const QString &devices, const char *deviceKey, const QString &tag)
{
    // A missing "index" field reads as 0 through toInteger(), so -1 rather than 0 marks "no stream
    // found".
    qint64 index = -1;
    for (const QJsonValue &v : QJsonDocument::fromJson(pactl({ "-f", "json", "list", streams })).array()) {
        const QJsonObject stream = v.toObject();
        if (stream.value("properties").toObject().value("telvana.stream").toString() == tag) {
            // The stream refers to its device by number, hence the second listing to turn it into
            // a name. If several streams share the tag, the last one listed wins.
            index = stream.value(QLatin1String(deviceKey)).toInteger();
        }
    }
    for (const QJsonValue &v : QJsonDocument::fromJson(pactl({ "-f", "json", "list", devices })).array()) {
        if (v.toObject().value("index").toInteger() == index) {
            return v.toObject().value("name").toString();
        }
    }
    return {};
}

} // namespace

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
    options.localAddresses = { QStringLiteral("127.0.0.1") };
    WebRtcMediaSessionFactory factory(options, &devices);
    std::unique_ptr<sip::MediaSession> created(factory.createSession({}, true, nullptr));
    auto *a = qobject_cast<WebRtcMediaSession *>(created.get());
    ASSERT_NE(a, nullptr);

    // Declared before the factory and session B, so it is destroyed after them; the callback holds
    // a reference to it.
    std::vector<MediaReport> reports;
    auto testFactory = WebRtcMediaSessionFactory::testTone(
        1000.0, [&](const MediaReport &r) { reports.push_back(r); }, { QStringLiteral("127.0.0.1") });
    std::unique_ptr<sip::MediaSession> createdB(testFactory->createSession({}, true, nullptr));
    auto *b = qobject_cast<WebRtcMediaSession *>(createdB.get());
    ASSERT_NE(b, nullptr);

    // Watching starts before negotiation, so the final count covers setup, the call and the device
    // switch.
    QSignalSpy failedA(a, &sip::MediaSession::failed);
    ASSERT_TRUE(test::negotiate(*a, *b));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return a->state() == State::Connected && b->state() == State::Connected; }, 15000));
    const bool echoed = QTest::qWaitFor(
        [&] {
            // A report of -30 dB at 985 Hz passes; -50 dB or 1040 Hz does not.
            return std::any_of(reports.begin(), reports.end(), [](const MediaReport &r) {
                return r.kind == MediaReport::Kind::Level && r.rmsDb > -45.0 && std::abs(r.dominantHz - 1000.0) < 30.0;
            });
        },
        10000);
    EXPECT_TRUE(echoed) << "B never heard its own tone back through A's sink and monitor";
    const QString tag = a->streamTag();
    EXPECT_EQ(deviceOfStream("sink-inputs", "sinks", "sink", tag), QStringLiteral("telvana_null_a"));
    EXPECT_EQ(deviceOfStream("source-outputs", "sources", "source", tag), QStringLiteral("telvana_null_a.monitor"));

    // A headset arrives and is chosen during the call: the running call moves to it.
    const QString module
        = QString::fromUtf8(pactl({ "load-module", "module-null-sink", "sink_name=telvana_null_move" }));
    ASSERT_FALSE(module.isEmpty());
    // The new sink has to show up in the device list before it is selected by its id.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto outputs = devices.enumerateDevices(QStringLiteral("audiooutput"));
            return std::any_of(outputs.begin(), outputs.end(),
                [](const MediaDeviceInfo &d) { return d.deviceId == "telvana_null_move"; });
        },
        5000));
    // Both directions must change, since the echo needs capture from the monitor of the sink being
    // played into. The tag read earlier is reused below, which ties the result to the running
    // call.
    devices.selectAudioOutput(QStringLiteral("telvana_null_move"));
    devices.selectAudioInput(QStringLiteral("telvana_null_move.monitor"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return deviceOfStream("sink-inputs", "sinks", "sink", tag) == "telvana_null_move"; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return deviceOfStream("source-outputs", "sources", "source", tag) == "telvana_null_move.monitor"; },
        5000));
    // Drops the levels heard through the first sink, which would otherwise satisfy the next wait
    // at once.
    reports.clear();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(reports.begin(), reports.end(), [](const MediaReport &r) {
                return r.kind == MediaReport::Kind::Level && r.rmsDb > -45.0 && std::abs(r.dominantHz - 1000.0) < 30.0;
            });
        },
        15000))
        << "the echo did not come back through the new devices";
    EXPECT_EQ(failedA.count(), 0);
    a->close();
    pactl({ "unload-module", module });
}
