// A campaign of three rows through the real call engine, our SIP user agent
// and a private Kamailio: the first number answers and hangs up, the second
// is busy (486), the third never answers and is cut at the dialing
// duration. Each row is acknowledged once with its outcome.
#include "../voip/voip_kamailio_support.h"
#include "media/webrtc_media_session_factory.h"
#include "power_dialer_test_support.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

// Wires the dialer bloc and the call engine to each other, with campaign rows and acknowledgements
// going over HTTP to the in-process simulator and SIP going through Kamailio to three scripted far
// ends. Two kinds of time run side by side: registration and signalling take real time, while the
// blocs' clock moves only when the test advances it. The test therefore registers everyone first,
// starts the dialer, and then alternates short real waits with clock steps until each row's
// acknowledgement shows up in the simulator's request log.
TEST(PowerDialerKamailio, CampaignOfThreeRowsAnsweredBusyAndUnanswered)
{
    const auto k = Kamailio::load();
    // Without the fixture the test fails here instead of being skipped, and nothing has been built
    // yet.
    ASSERT_TRUE(k) << "no Kamailio fixture (VOIP_KAMAILIO_RUN)";
    const Kamailio kamailio = *k;

    InProcessSimulator server;
    ASSERT_TRUE(server.started);
    server.control("POST", QStringLiteral("reset"));

    auto media = media::WebRtcMediaSessionFactory::testTone(
        440.0, [](const media::MediaReport &) {}, { QStringLiteral("127.0.0.1") });
    // Filled in by the callback below and not owned here. It may still be null when registration
    // is awaited, so that wait tests the pointer before using it.
    sip::SipUserAgent *userAgent = nullptr;
    VoIPHarness harness(
        kamailioUserAgents(kamailio, media.get(), [&](sip::SipUserAgent *ua) { userAgent = ua; }), kamailioAccount());
    User user = campaignEmployee();
    user.qorSip = QStringLiteral("alice");
    harness.userData->setUser(user);
    harness.changeSettings([](Settings &tree) {
        // The fields are the pause between calls, the dialing duration and the reject flag, so the
        // countdown lasts one second and an unanswered call is cut after 20.
        tree.powerDialerSettings = std::make_shared<PowerDialerSettings>(PowerDialerSettings { "1", "20", false });
    });
    // The campaign's numbers are the far ends' SIP names.
    const Json rows = Json::array({
        Json { { "campaignRow", { { "id", 701 }, { "phone_number", "5550101" }, { "fio", "Answering" } } },
            { "isLastNumber", false } },
        Json { { "campaignRow", { { "id", 702 }, { "phone_number", "5550102" }, { "fio", nullptr } } },
            { "isLastNumber", false } },
        Json { { "campaignRow", { { "id", 703 }, { "phone_number", "5550103" }, { "fio", nullptr } } },
            { "isLastNumber", true } },
    });
    // The latest matching script answers first: script them last row first.
    for (int i = 2; i >= 0; --i)
        server.script({ { "verb", "GET" }, { "times", 1 }, { "status", 200 }, { "body", rows[i] } });

    ApiClientOptions options;
    // Any pause the API client asks for ends at once, so it costs the test no time.
    options.wait = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
    PowerDialerRepository repository(harness.userData,
        std::make_unique<PowerDialerAPIDataProvider>(std::make_unique<ApiClient>(options),
            ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())))));
    FakeEvents events;
    auto dialer = createBloc<PowerDialerBloc>(repository, harness.users, harness.telephony, harness.settings, events,
        harness.lifecycle, harness.internet, harness.clock);
    // The two blocs need each other: the engine takes the dialer's pointer here, and the dialer
    // gets the engine back through the adapter. The dialer must therefore exist first, and setVoip
    // has to run before the start event.
    auto voip = createBloc<VoIPBloc>(harness.sipua, harness.users, harness.settings, nullptr, harness.telephony,
        nullptr, nullptr, dialer.get(), harness.services());
    VoIPBlocDialerAdapter adapter(*voip);
    dialer->setVoip(&adapter);
    ASSERT_TRUE(waitFor([&] { return userAgent && userAgent->isRegistered(); }, 15000));

    // The later far ends sit in await-incoming while the earlier rows are dialled, so a step is
    // allowed 60 seconds.
    const FarEndSetup signallingOnly { .stepTimeoutMs = 60000 };
    // Hangs up 1.5 seconds after the call is confirmed, so the end comes from the far side. The
    // long last wait keeps the script from finishing while other rows run.
    FarEnd answering(kamailio, QStringLiteral("5550101"), signallingOnly,
        { QStringLiteral("--auto-answer"), QStringLiteral("300") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("wait=1500"), QStringLiteral("hangup"), QStringLiteral("wait=60000") });
    FarEnd busy(kamailio, QStringLiteral("5550102"), signallingOnly,
        { QStringLiteral("--auto-reject"), QStringLiteral("486") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=60000") });
    // Has neither an answer nor a reject option, so the incoming call is left ringing.
    FarEnd silent(kamailio, QStringLiteral("5550103"), signallingOnly, {},
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=60000") });
    // A far end that is not registered yet could not be reached, and its row would fail for the
    // wrong reason.
    for (const FarEnd *far : { &answering, &busy, &silent })
        ASSERT_TRUE(far->waitForText(QStringLiteral("registration REGISTERED"))) << far->output().toStdString();

    // Takes the fourth part of the path and the last one: "/power-dialer/campaign-rows/701/ack/ok"
    // gives "701/ok".
    auto acks = [&] {
        QStringList out;
        for (const auto &request : server.sim.receivedRequests()) {
            const QString target = QString::fromStdString(request["target"].get<std::string>());
            if (request["method"] == "POST" && target.contains(QStringLiteral("/ack/")))
                out << target.section(u'/', 3, 3) + u'/' + target.section(u'/', -1);
        }
        return out;
    };
    // Moves the manual clock on in steps while the real network works.
    auto runUntil = [&](const std::function<bool()> &done, int stepMs, int maxSteps) {
        for (int i = 0; i < maxSteps && !done(); ++i) {
            // The condition is never true, so this simply runs the event loop for 50 ms and lets
            // network traffic in before the clock moves.
            waitFor([] { return false; }, 50);
            harness.clock->advance(stepMs);
        }
        // Asked once more, because the last step may have been the one that met the condition.
        return done();
    };

    dialer->add(PowerDialerStartEvent { &adapter });
    // Row 1 answers and hangs up: ok, then the one-second countdown.
    ASSERT_TRUE(answering.waitForText(QStringLiteral("CONFIRMED"))) << answering.output().toStdString();
    // No clock step is needed here: the far end's hangup alone brings the first acknowledgement.
    ASSERT_TRUE(waitFor([&] { return acks().size() == 1; }, 15000)) << answering.output().toStdString();
    // Row 2 after the countdown: busy, acknowledged as fail; 1.5 s later row 3.
    ASSERT_TRUE(runUntil([&] { return acks().size() == 2; }, 250, 400)) << busy.output().toStdString();
    ASSERT_TRUE(runUntil([&] { return silent.waitForText(QStringLiteral("incoming"), 10); }, 250, 400))
        << silent.output().toStdString();
    // Row 3 rings unanswered until the dialing duration cuts it.
    ASSERT_TRUE(runUntil([&] { return acks().size() == 3; }, 1000, 120)) << silent.output().toStdString();
    ASSERT_TRUE(runUntil([&] { return voip->state().calls->isEmpty() && dialer->isLoaded(); }, 500, 40));
    // Five more seconds of manual time, so a late or repeated acknowledgement would still land in
    // the list compared next.
    runUntil([] { return false; }, 1000, 5);

    EXPECT_EQ(acks(), (QStringList { "701/ok", "702/fail", "703/fail" }));
    const auto *idle = std::get_if<PowerDialerLoadedState>(&dialer->state());
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle->isStarted);
    EXPECT_FALSE(idle->campaignsHasNumbersForPowerDialer);

    // The engine holds a raw pointer to the dialer, so it is closed first. The wait after both
    // lets queued events run while the objects still exist.
    waitOrThrow(voip->close());
    waitOrThrow(dialer->close());
    waitFor([] { return false; }, 300);
}
