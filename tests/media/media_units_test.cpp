/*
 * Checks the media helpers without setting up a call: level and tone measurement, edits of SDP
 * text, the choice of local addresses, which GStreamer plug-ins are loaded, and whether an offer
 * can be answered. The SDP tests start from the shared kAnswer text and alter copies of it, so its
 * exact lines matter to them. The runtime tests touch process-wide state, an environment variable
 * and the GStreamer registry, which is why one of them does its checks in a child process.
 */
#include "media/audio_analyzer.h"
#include "media/gst_runtime.h"
#include "media/sdp_tools.h"
#include "media/webrtc_media_session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numbers>

using namespace telvana;
using namespace telvana::media;

namespace
{

// Amplitude is a fraction of full scale: 0.5 gives a peak near 16384. Values above 1.0 would not
// fit the 16-bit samples.
std::vector<int16_t> sine(double hz, double amplitude, int count, int rate = 48000)
{
    std::vector<int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        samples[std::size_t(i)]
            = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * hz * i / rate)));
    }
    return samples;
}

// A minimal answer with one direction line, no candidates and no telephone events. Tests edit it
// by text replacement, which does nothing when the text is not found, so changing a line here can
// make an edit vanish unnoticed. The codec name is in capitals on purpose of the lookup test,
// which asks for it in lower case.
const QByteArray kAnswer = "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE audio0\r\n"
                           "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:abc\r\na=ice-pwd:xyz\r\n"
                           "a=rtpmap:111 OPUS/48000/2\r\na=fmtp:111 sprop-stereo=0\r\na=sendrecv\r\na=mid:audio0\r\n";

} // namespace

TEST(AudioAnalyzer, MeasuresLevelAndDominantFrequency)
{
    struct Case {
        double hz;
        double amplitude;
        double expectDb;
    };
    // The expected level is the RMS of a sine, 20 * log10(amplitude / sqrt(2)): for 0.5 that is 20
    // * log10(0.3536) = -9.03 dB.
    for (const Case &c : { Case { 440.0, 0.5, -9.03 }, Case { 1000.0, 1.0, -3.01 }, Case { 3150.0, 0.1, -23.01 } }) {
        AudioAnalyzer analyzer;
        std::vector<AudioLevel> levels;
        // 12388 samples make three full blocks of 4096; the 100 left over must not produce a
        // fourth report.
        const auto samples = sine(c.hz, c.amplitude, 4096 * 3 + 100);
        analyzer.feed(samples.data(), samples.size(), [&](const AudioLevel &l) { levels.push_back(l); });
        ASSERT_EQ(levels.size(), 3u) << "one report per full block";
        // 3 Hz is tighter than the 48000 / 4096 = 11.7 Hz spacing of a plain transform over one
        // block, so taking the nearest bin would not be enough in general.
        EXPECT_NEAR(levels.back().dominantHz, c.hz, 3.0);
        EXPECT_NEAR(levels.back().rmsDb, c.expectDb, 0.3);
    }
}

TEST(AudioAnalyzer, SilenceReportsNoFrequency)
{
    AudioAnalyzer analyzer;
    std::vector<int16_t> silence(4096, 0);
    std::vector<AudioLevel> levels;
    analyzer.feed(silence.data(), silence.size(), [&](const AudioLevel &l) { levels.push_back(l); });
    ASSERT_EQ(levels.size(), 1u);
    // Digital silence has no finite level in decibels, so the exact floor value of -100 is
    // expected instead of minus infinity.
    EXPECT_EQ(levels[0].rmsDb, -100.0);
    EXPECT_EQ(levels[0].dominantHz, 0.0);
}

TEST(SdpTools, AddsTelephoneEventToAnAnswerThatLacksIt)
{
    EXPECT_EQ(sdp_tools::payloadType(kAnswer, QStringLiteral("telephone-event"), 48000), -1);
    EXPECT_EQ(sdp_tools::payloadType(kAnswer, QStringLiteral("opus"), 48000), 111);
    const QByteArray fixed = sdp_tools::withTelephoneEvent(kAnswer, 101, 48000);
    EXPECT_TRUE(fixed.contains("m=audio 9 UDP/TLS/RTP/SAVPF 111 101\r\n"));
    // The new lines belong directly after the attributes of the existing codec, and the payload
    // number must also be added to the m= line, or the format would be described but not offered.
    EXPECT_TRUE(
        fixed.contains("a=fmtp:111 sprop-stereo=0\r\na=rtpmap:101 telephone-event/48000\r\na=fmtp:101 0-15\r\n"));
    EXPECT_EQ(sdp_tools::payloadType(fixed, QStringLiteral("telephone-event"), 48000), 101);
    EXPECT_EQ(sdp_tools::withTelephoneEvent(fixed, 101, 48000), fixed) << "adding twice changes nothing";
    EXPECT_EQ(sdp_tools::payloadType(fixed, QStringLiteral("telephone-event"), 8000), -1) << "clock rate must match";
}

TEST(SdpTools, ReadsAndReplacesTheDirection)
{
    using D = sip::MediaDirection;
    EXPECT_EQ(sdp_tools::direction(kAnswer), D::SendRecv);
    for (D d : { D::SendOnly, D::RecvOnly, D::Inactive, D::SendRecv }) {
        // Each round starts from the unchanged kAnswer. Counting all four attributes shows that
        // the old direction was replaced and not merely joined by a second one.
        const QByteArray changed = sdp_tools::withDirection(kAnswer, d);
        EXPECT_EQ(sdp_tools::direction(changed), d);
        EXPECT_EQ(changed.count("a=sendrecv") + changed.count("a=sendonly") + changed.count("a=recvonly")
                + changed.count("a=inactive"),
            1);
    }
    // A session-level attribute applies when the media section has none.
    QByteArray sessionLevel = kAnswer;
    sessionLevel.replace("a=sendrecv\r\n", "");
    // Placed after t= and before m=, the attribute belongs to the session part of the description.
    sessionLevel.replace("t=0 0\r\n", "t=0 0\r\na=sendonly\r\n");
    EXPECT_EQ(sdp_tools::direction(sessionLevel), D::SendOnly);
}

TEST(SdpTools, WholeDescriptionsDoNotAnnounceTrickle)
{
    // The replacement works in place, so it is done on a copy. Removing the option must restore
    // the original byte for byte, including the line ends.
    const QByteArray trickle = QByteArray(kAnswer).replace("t=0 0\r\n", "t=0 0\r\na=ice-options:trickle\r\n");
    EXPECT_EQ(sdp_tools::withoutTrickle(trickle), kAnswer);
}

TEST(SdpTools, ReofferKeepsTheCandidatesOfTheSameIceSession)
{
    const QByteArray previous = kAnswer + "a=candidate:1 1 UDP 2015364095 127.0.0.1 5000 typ host\r\n";
    const QByteArray reoffer = sdp_tools::withCandidatesFrom(kAnswer, previous);
    EXPECT_TRUE(sdp_tools::hasCandidates(reoffer));
    QByteArray restarted = kAnswer;
    // Only the ufrag changes and the password stays the same, so the ufrag alone must be enough to
    // recognise a restart.
    restarted.replace("a=ice-ufrag:abc", "a=ice-ufrag:new");
    EXPECT_FALSE(sdp_tools::hasCandidates(sdp_tools::withCandidatesFrom(restarted, previous)))
        << "an ICE restart must not reuse old candidates";
}

TEST(GstRuntime, LocalAddressesComeFromTheOptionsThenTheTestRigVariable)
{
    // Cleared first, so that a value from the caller's environment cannot influence the result,
    // and again below so that none stays behind for later tests.
    qunsetenv("TELVANA_MEDIA_LOCAL_ADDRESSES");
    EXPECT_EQ(
        gst_runtime::localAddressesFor({ QStringLiteral("10.0.0.1") }), QStringList { QStringLiteral("10.0.0.1") });
    // The spaces and the trailing comma are deliberate: entries are trimmed and the empty last one
    // is dropped, leaving two addresses.
    qputenv("TELVANA_MEDIA_LOCAL_ADDRESSES", " 127.0.0.1, ::1 ,");
    EXPECT_EQ(gst_runtime::localAddressesFor({}), (QStringList { QStringLiteral("127.0.0.1"), QStringLiteral("::1") }));
    EXPECT_EQ(
        gst_runtime::localAddressesFor({ QStringLiteral("10.0.0.1") }), QStringList { QStringLiteral("10.0.0.1") });
    qunsetenv("TELVANA_MEDIA_LOCAL_ADDRESSES");
    // Without either, loopback is used exactly when nothing else is up.
    EXPECT_EQ(
        gst_runtime::localAddressesFor({}).contains(QStringLiteral("127.0.0.1")), gst_runtime::onlyLoopbackAvailable());
}

// Made ahead of the first call: the shared DTLS certificate, nothing else.
// The call pipeline's plug-ins (with NSS, GnuTLS and GUPnP behind them) wait
// for a call. Run in a fresh process: other tests here load them.
TEST(GstRuntime, TheWarmUpMakesTheCertificateAndLoadsNoCallPlugins)
{
    if (!gst_runtime::hasElement("dtlsdec"))
        GTEST_SKIP() << "no DTLS elements on this machine";
    // In this style the child process runs the test program anew instead of only forking, so
    // plug-ins loaded by earlier tests are not already present in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gst_runtime::startWarmUp();
            gst_runtime::waitForWarmUp();
            auto loaded = [](const char *name) {
                // The lookup returns a reference that must be released, and the loaded flag is
                // read before that. A plug-in missing from the registry counts as not loaded.
                GstPlugin *plugin = gst_registry_find_plugin(gst_registry_get(), name);
                const bool isLoaded = plugin && gst_plugin_is_loaded(plugin);
                if (plugin)
                    gst_object_unref(plugin);
                return isLoaded;
            };
            std::fprintf(stderr, "loaded: dtls %d webrtc %d nice %d srtp %d opus %d\n", loaded("dtls"),
                loaded("webrtc"), loaded("nice"), loaded("srtp"), loaded("opus"));
            std::exit(
                loaded("dtls") && !loaded("webrtc") && !loaded("nice") && !loaded("srtp") && !loaded("opus") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "loaded: dtls 1 webrtc 0");
}

// A monitor asking for cameras (as Qt Multimedia's does) starts no video
// device provider, so none of their plug-ins and libraries is loaded; sound
// devices are still monitored.
TEST(GstRuntime, DeviceMonitorsLeaveTheVideoDeviceProvidersOut)
{
    gst_runtime::ensureInitialized();
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    GstCaps *video = gst_caps_new_empty_simple("video/x-raw");
    // The monitor keeps its own reference to the caps, so the local one can be released right
    // after this call.
    gst_device_monitor_add_filter(monitor, "Video/Source", video);
    gst_caps_unref(video);
    // Null caps accept any audio format.
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    QStringList started;
    // The result is a null-terminated array owned by the caller; g_strfreev frees both the names
    // and the array.
    if (gchar **providers = gst_device_monitor_get_providers(monitor)) {
        for (gchar **name = providers; *name; ++name)
            started << QString::fromUtf8(*name);
        g_strfreev(providers);
    }
    gst_object_unref(monitor);
    for (const char *video :
        { "v4l2deviceprovider", "vulkandeviceprovider", "decklinkdeviceprovider", "uvch264deviceprovider" })
        EXPECT_FALSE(started.contains(QLatin1String(video))) << video;
    // The sound provider can only be expected where the PulseAudio plug-in is installed.
    if (gst_runtime::hasElement("pulsesrc"))
        EXPECT_TRUE(started.contains(QStringLiteral("pulsedeviceprovider"))) << started.join(u' ').toStdString();
}

// Whether an incoming call's offer can be answered at all, before it rings.
TEST(WebRtcAnswers, OnlyOffersWithOpusInAReadableDescriptionCanBeAnswered)
{
    const QByteArray pcmuOnly = "v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.1\r\nt=0 0\r\n"
                                "m=audio 4000 RTP/AVP 0 8\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n";
    // Only the m= line changes, because "mid:audio0" does not contain "m=audio". The Opus mapping
    // stays, so the refusal must come from the missing audio stream.
    QByteArray opusInVideo = kAnswer;
    opusInVideo.replace("m=audio", "m=video");
    // The "not SDP" row carries a valid Opus mapping line, so searching the text for the codec
    // without parsing the description would wrongly accept it.
    const struct {
        const char *what;
        QByteArray offer;
        bool answerable;
    } cases[] = {
        { "Opus audio", kAnswer, true },
        { "plain RTP/AVP without Opus", pcmuOnly, false },
        { "Opus but no audio stream", opusInVideo, false },
        { "not SDP", "hello\r\na=rtpmap:111 opus/48000/2\r\n", false },
        { "empty", QByteArray(), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(WebRtcMediaSession::canAnswer(c.offer), c.answerable) << c.what;
}
