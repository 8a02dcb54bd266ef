// The call engine on our SIP user agent and WebRTC media engine through a
// private Kamailio, with telvana-sip as the far end. Our side sends a 440 Hz
// tone and listens; the far ends send their own tones. The desktop
// notification goes to a fake notification server on the test's private bus.

#include "app/windows_notifications_manager.h"
#include "bloc/settings/settings_voip/voip_settings_bloc.h"
#include "media/webrtc_media_session_factory.h"
#include "sip/sip_call.h"
#include "sip/sip_user_agent.h"
#include "support/await.h"
#include "support/e2e_desktop.h"
#include "voip_kamailio_support.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

class VoIPEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto k = Kamailio::load();
        if (!k)
            GTEST_FAIL() << "no Kamailio fixture (VOIP_KAMAILIO_RUN)";
        kamailio = *k;
        media = media::WebRtcMediaSessionFactory::testTone(440.0,
            [this](const media::MediaReport &report) {
                if (report.kind == media::MediaReport::Kind::Level && report.rmsDb > -35.0)
                    heardHz.append(report.dominantHz);
            },
            { QStringLiteral("127.0.0.1") });
        harness = std::make_unique<VoIPHarness>(
            kamailioUserAgents(kamailio, media.get(), [this](sip::SipUserAgent *ua) { userAgent = ua; }),
            kamailioAccount());
        // The toasts go over a bus of the test's own: on the run's shared
        // session bus the server would also record other tests' toasts.
        if (!bus.address.isEmpty()) {
            server = std::make_unique<FakeNotificationServer>(bus.connect(QStringLiteral("voip-notify-server")));
            ASSERT_TRUE(server->start()) << server->failure().toStdString();
            notifications
                = std::make_unique<WindowsNotificationsManager>(bus.connect(QStringLiteral("voip-notify-client")));
            ASSERT_TRUE(QCoro::waitFor(notifications->ensureInitialized()));
            harness->notifications = notifications.get();
        }
        bloc = harness->makeBloc();
        ASSERT_TRUE(waitFor([this] { return userAgent && userAgent->isRegistered(); }, 15000))
            << "our user agent did not register";
        ASSERT_TRUE(
            waitFor([this] { return state().kamailioRegistrationStatus == KamailioRegistrationStatus::registered; }));
    }
    void TearDown() override
    {
        if (bloc)
            waitOrThrow(bloc->close());
        bloc.reset();
        // Let the user agent say goodbye before the media factory goes.
        waitFor([] { return false; }, 300);
        notifications.reset();
        server.reset();
    }

    const VoIPState &state() const { return bloc->state(); }
    bool heard(double hz) const
    {
        return std::any_of(heardHz.begin(), heardHz.end(), [hz](double h) { return std::abs(h - hz) <= 25.0; });
    }
    ExtendedCallPtr waitForCall(const std::function<bool(const ExtendedCall &)> &match, int ms = 15000)
    {
        return telvana::test::waitForCall(*bloc, match, ms);
    }
    sip::SipCall *sipOf(const ExtendedCallPtr &call) const { return VoIPBloc::sipCallOf(call.get()); }
    QString describe(const ExtendedCallPtr &call) const
    {
        if (!call)
            return QStringLiteral("none");
        return call->number + QStringLiteral(" status ") + QString::number(int(call->extendedStatus))
            + QStringLiteral(" decline ")
            + QString::number(harness->settings.getSettings().voIPSettings.declineInbound);
    }

    PrivateBus bus;
    Kamailio kamailio;
    std::unique_ptr<media::WebRtcMediaSessionFactory> media;
    QList<double> heardHz;
    std::unique_ptr<VoIPHarness> harness;
    sip::SipUserAgent *userAgent = nullptr;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<WindowsNotificationsManager> notifications;
    std::unique_ptr<VoIPBloc> bloc;
};

bool isIncoming(const ExtendedCall &call)
{
    return call.extendedType == ExtendedCallTypes::incoming;
}

} // namespace

TEST_F(VoIPEngine, IncomingCallRingsAndTheNotificationsAcceptConnectsBothTones)
{
    ASSERT_TRUE(server) << "dbus-daemon did not start";
    FarEnd bob(kamailio, QStringLiteral("bob"), 1000, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=alice"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    const ExtendedCallPtr call = waitForCall(
        [](const ExtendedCall &c) { return isIncoming(c) && c.extendedStatus == ExtendedCallStatuses::connecting; });
    ASSERT_TRUE(call) << bob.output().toStdString();
    EXPECT_EQ(call->number, QStringLiteral("bob"));
    // The notification is awaited before the call becomes the active one.
    EXPECT_TRUE(waitFor([&] { return state().activeCall == call; }));
    EXPECT_TRUE(harness->sounds.contains(QStringLiteral("play ringtone.mp3 loop")));
    ASSERT_TRUE(waitFor([&] { return !server->toasts().isEmpty(); }));
    const auto shown = server->toasts().first();
    EXPECT_EQ(shown.summary, QStringLiteral("Dear Manager"));
    EXPECT_EQ(shown.body, QStringLiteral("You have an incoming call from bob"));
    EXPECT_TRUE(shown.actions.contains(QStringLiteral("accept")));
    EXPECT_TRUE(shown.actions.contains(QStringLiteral("decline")));

    server->invokeAction(shown.id, QStringLiteral("accept"));
    ASSERT_TRUE(waitFor([&] { return call->extendedStatus == ExtendedCallStatuses::progress; }))
        << bob.output().toStdString();
    EXPECT_TRUE(state().callingCalls->isEmpty());
    EXPECT_EQ(harness->sounds.last(), QStringLiteral("stop"));
    // Both ends hear each other.
    EXPECT_TRUE(waitFor([&] { return heard(1000); }, 15000)) << "we never heard bob's tone";
    EXPECT_TRUE(waitFor([&] { return bob.loudLines(440) > 0; }, 15000)) << bob.output().toStdString();

    // DTMF reaches the far end as telephone events.
    bloc->add(SendDTMFVoipEvent { QStringLiteral("12#") });
    EXPECT_TRUE(waitFor([&] { return bob.digits() == QStringLiteral("12#"); }, 10000)) << bob.output().toStdString();

    // Muted, bob no longer hears our tone.
    bloc->add(MuteCallControlVoipEvent { call->id, false });
    ASSERT_TRUE(waitFor([&] { return sipOf(call)->isMuted(); }));
    waitFor([] { return false; }, 1500);
    const int afterMute = bob.lineCount();
    waitFor([] { return false; }, 3000);
    EXPECT_LE(bob.loudLines(440, afterMute), 0) << bob.output().toStdString();

    bloc->add(EndCallControlVoIPEvent { call->id, false });
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }));
    EXPECT_EQ(call->extendedStatus, ExtendedCallStatuses::ended);
    EXPECT_TRUE(bob.waitForLine(QStringLiteral("ENDED")));
}

TEST_F(VoIPEngine, OutgoingCallRingsBeepsAndAFarEndBusyClosesTheScreen)
{
    FarEnd bob(kamailio, QStringLiteral("bob"), 1000, { QStringLiteral("--auto-answer"), QStringLiteral("1500") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    FarEnd carol(kamailio, QStringLiteral("carol"), 700, { QStringLiteral("--auto-reject"), QStringLiteral("486") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=2000"),
            QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("registration REGISTERED")));
    ASSERT_TRUE(carol.waitForLine(QStringLiteral("registration REGISTERED")));

    bloc->add(CallTheNumberVoipEvent { QStringLiteral("bob"), QString(), ExtendedCallTypes::outgoing });
    const ExtendedCallPtr call = waitForCall([](const ExtendedCall &c) { return c.number == QStringLiteral("bob"); });
    ASSERT_TRUE(call);
    EXPECT_EQ(call->extendedType, ExtendedCallTypes::outgoing);
    EXPECT_TRUE(state().isAutoRouteToCallView);
    EXPECT_EQ(state().activeCall, call);
    ASSERT_TRUE(waitFor([&] { return harness->sounds.contains(QStringLiteral("play ringing.mp3 loop")); }))
        << harness->sounds.join(u',').toStdString();
    ASSERT_TRUE(waitFor([&] { return call->extendedStatus == ExtendedCallStatuses::progress; }));
    const qsizetype ringing = harness->sounds.indexOf(QStringLiteral("play ringing.mp3 loop"));
    const QStringList afterRinging = harness->sounds.mid(ringing + 1);
    EXPECT_TRUE(afterRinging.contains(QStringLiteral("stop")));
    EXPECT_TRUE(afterRinging.contains(QStringLiteral("asset beep-start.wav")));
    EXPECT_TRUE(waitFor([&] { return heard(1000); }, 15000));

    bloc->add(EndCallControlVoIPEvent { call->id, false });
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }));
    EXPECT_TRUE(harness->sounds.contains(QStringLiteral("asset beep-end.wav")));
    EXPECT_TRUE(bob.waitForLine(QStringLiteral("ENDED")));

    // The callee is busy: busy tone, the call leaves at once, the screen closes 3 s later.
    harness->clock->advance(5000);
    bloc->add(CloseCallViewVoIPEvent { false });
    harness->sounds.clear();
    bloc->add(CallTheNumberVoipEvent { QStringLiteral("carol"), QString(), ExtendedCallTypes::outgoing });
    const ExtendedCallPtr busy = waitForCall([](const ExtendedCall &c) { return c.number == QStringLiteral("carol"); });
    ASSERT_TRUE(busy);
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); })) << carol.output().toStdString();
    EXPECT_EQ(busy->extendedStatus, ExtendedCallStatuses::busy);
    EXPECT_TRUE(harness->sounds.contains(QStringLiteral("play busy.wav"))) << harness->sounds.join(u',').toStdString();
    EXPECT_FALSE(harness->sounds.contains(QStringLiteral("asset beep-end.wav")));
    harness->clock->advance(2999);
    EXPECT_FALSE(state().isCloseCallView);
    harness->clock->advance(1);
    EXPECT_TRUE(waitFor([&] { return state().isCloseCallView; }, 2000));
}

TEST_F(VoIPEngine, SecondAnsweredCallHoldsTheFirstAndSwitchingBackResumesIt)
{
    FarEnd bob(kamailio, QStringLiteral("bob"), 1000, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=alice"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    const ExtendedCallPtr first = waitForCall([](const ExtendedCall &c) {
        return c.number == QStringLiteral("bob") && c.extendedStatus == ExtendedCallStatuses::connecting;
    });
    ASSERT_TRUE(first) << bob.output().toStdString();
    bloc->add(AcceptCallControlVoIPEvent { first->id, true });
    ASSERT_TRUE(waitFor([&] { return first->extendedStatus == ExtendedCallStatuses::progress; }));

    FarEnd carol(kamailio, QStringLiteral("carol"), 700, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=alice"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    const ExtendedCallPtr second = waitForCall([](const ExtendedCall &c) {
        return c.number == QStringLiteral("carol") && c.extendedStatus == ExtendedCallStatuses::connecting;
    });
    ASSERT_TRUE(second) << carol.output().toStdString();
    // A ringing call does not take over; the active one is held when the new one is answered.
    EXPECT_TRUE(waitFor([&] { return state().callingCalls->contains(second->id); }));
    EXPECT_EQ(state().activeCall, first);
    EXPECT_EQ(state().previousActiveCallId, first->id);
    bloc->add(AcceptCallControlVoIPEvent { second->id, true });
    ASSERT_TRUE(waitFor([&] { return second->extendedStatus == ExtendedCallStatuses::progress; }));
    EXPECT_TRUE(waitFor([&] { return sipOf(first)->isOnHold(); })) << bob.output().toStdString();
    EXPECT_EQ(state().activeCall, second);
    EXPECT_TRUE(bob.waitForLine(QStringLiteral("HOLD remote")));
    EXPECT_TRUE(waitFor([&] { return heard(700); }, 15000));

    bloc->add(ChangeActiveControlVoipEvent { first->id, true });
    EXPECT_TRUE(waitFor([&] { return !sipOf(first)->isOnHold() && sipOf(second)->isOnHold(); }));
    EXPECT_EQ(state().activeCall, first);
    EXPECT_TRUE(carol.waitForLine(QStringLiteral("HOLD remote")));
    EXPECT_TRUE(bob.waitForLine(QStringLiteral("UNHOLD remote")));

    // With "decline inbound" switched on through the VoIP settings page's state
    // object, a third caller is refused while we talk.
    harness->changeSettings([](Settings &s) { s.voIPSettings.declineInbound = false; });
    auto page = createBloc<VoIPSettingsBloc>(harness->settings, TurnRefresherControl {});
    page->add(VoIPSettingsUpdateDeclineInboundEvent { true });
    ASSERT_TRUE(waitFor([&] { return harness->settings.getSettings().voIPSettings.declineInbound; }));
    closeAndDestroy(std::move(page));
    // Should the refusal not come, the message shows what our side saw and did.
    QStringList ours { QStringLiteral("active before: ") + describe(state().activeCall) };
    QObject watching;
    QObject::connect(userAgent, &sip::SipUserAgent::logLine, &watching, [&ours](const QString &l) { ours << l; });
    FarEnd dave(kamailio, QStringLiteral("dave"), 500, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=alice"), QStringLiteral("await=FAILED"),
            QStringLiteral("quit") });
    EXPECT_TRUE(dave.waitForLine(QStringLiteral("FAILED remote 486")))
        << dave.output().toStdString() << "\n-- ours:\n"
        << ours.join(u'\n').toStdString() << "\nactive after: " << describe(state().activeCall).toStdString()
        << "\ndecline inbound after: " << harness->settings.getSettings().voIPSettings.declineInbound;

    bloc->add(EndAllCallsVoIPEvent {});
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }));
    EXPECT_TRUE(bob.waitForLine(QStringLiteral("ENDED")));
    EXPECT_TRUE(carol.waitForLine(QStringLiteral("ENDED")));
}

TEST_F(VoIPEngine, CallerCancelWhileRingingRemovesTheCallAndItsNotification)
{
    FarEnd bob(kamailio, QStringLiteral("bob"), 1000, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=alice"), QStringLiteral("await=PROGRESS"),
            QStringLiteral("wait=1500"), QStringLiteral("hangup"), QStringLiteral("wait=500"),
            QStringLiteral("quit") });
    const ExtendedCallPtr call = waitForCall(isIncoming);
    ASSERT_TRUE(call) << bob.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }, 15000)) << bob.output().toStdString();
    EXPECT_EQ(call->extendedStatus, ExtendedCallStatuses::ended);
    if (server) {
        EXPECT_EQ(server->toasts().size(), 1);
        EXPECT_TRUE(waitFor([&] { return !server->closed().isEmpty(); }));
    }
    harness->clock->advance(500);
    EXPECT_EQ(harness->sounds.last(), QStringLiteral("stop"));
}

TEST_F(VoIPEngine, DeclineFromTheNotificationRefusesWith486)
{
    ASSERT_TRUE(server) << "dbus-daemon did not start";
    FarEnd bob(kamailio, QStringLiteral("bob"), 1000, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=alice"), QStringLiteral("await=FAILED"),
            QStringLiteral("quit") });
    const ExtendedCallPtr call = waitForCall(isIncoming);
    ASSERT_TRUE(call) << bob.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return !server->toasts().isEmpty(); }));
    server->invokeAction(server->toasts().first().id, QStringLiteral("decline"));
    EXPECT_TRUE(bob.waitForLine(QStringLiteral("FAILED remote 486"))) << bob.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }));
    EXPECT_EQ(call->extendedStatus, ExtendedCallStatuses::ended);
}

TEST_F(VoIPEngine, RefusedListenInCallReportsTheConnectError)
{
    QList<VoIPError> errors;
    bloc->subscribePresentation(bloc.get(), [&errors](const VoIPPresentationEvent &event) {
        if (const auto *error = std::get_if<VoIPPresentationError>(&event))
            errors.append(error->error);
    });
    // Nobody is registered as "nobody": the SIP server answers 404.
    bloc->add(CallTheNumberVoipEvent { QStringLiteral("nobody"), QString(), ExtendedCallTypes::deepLinkSpy });
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }, 15000));
    EXPECT_EQ(errors, QList<VoIPError> { VoIPError::connectToSpyError });
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }));
    EXPECT_FALSE(harness->sounds.contains(QStringLiteral("asset beep-end.wav")));
}

TEST_F(VoIPEngine, SixthIncomingCallWhileFiveAreLiveIsRefusedWith486)
{
    QStringList steps { QStringLiteral("await-registered") };
    for (int n = 0; n < 6; ++n)
        steps << QStringLiteral("call=alice") << QStringLiteral("wait=400");
    steps << QStringLiteral("await=FAILED") << QStringLiteral("wait=60000") << QStringLiteral("quit");
    FarEnd bob(kamailio, QStringLiteral("bob"), 1000, {}, steps);
    // The far end sends each INVITE once its own candidates are gathered, so
    // on a busy machine they may arrive in any order: whichever arrives sixth
    // is refused, and only that one.
    EXPECT_TRUE(bob.waitForLine(QStringLiteral("^call [1-6] OUTGOING FAILED remote 486"), 30000))
        << bob.output().toStdString();
    EXPECT_EQ(bob.output().count(QRegularExpression(QStringLiteral("(?m)^call [1-6] OUTGOING FAILED"))), 1)
        << bob.output().toStdString();
    EXPECT_EQ(state().calls->size(), 5);
    EXPECT_EQ(harness->sounds.count(QStringLiteral("play ringtone.mp3 loop")), 5);
    bloc->add(EndAllCallsVoIPEvent {});
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }));
}
