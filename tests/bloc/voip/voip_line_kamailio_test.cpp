// The call engine's line and hand-overs through a private Kamailio with
// telvana-sip far ends: the line coming back after the SIP server restarts,
// a reconnect that waits for a live call, blind and attended transfers with
// the tones of the remaining parties, and the listen-in call.

#include "app/app_deep_linking.h"
#include "data_providers/authentication_api_data_provider.h"
#include "data_providers/google_sign_in_data_provider.h"
#include "media/webrtc_media_session_factory.h"
#include "repositories/authentication_repository.h"
#include "services/helpers/desktop_sleep_helper.h"
#include "sip/sip_call.h"
#include "sip/sip_user_agent.h"
#include "support/await.h"
#include "tools/simulator/in_process_simulator.h"
#include "voip_kamailio_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Runs the call engine against a private Kamailio, with telvana-sip processes as the other
// parties, and judges it by its published state and by what those processes print. SetUp builds
// the parts from the server ports up to the engine, and its callbacks collect what the tests read
// later: the newest user agent and how many were made, sign-in statuses, call records and
// presentation events. A test adds an event to the engine and polls these through waitFor, since
// the effects arrive through the event loop. TearDown closes the engine before the members it
// points at are destroyed.
class VoIPLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset run directory, an unreadable ports file or fewer than two ports gives no value.
        // The test then fails instead of being skipped, and its body does not run.
        const auto k = Kamailio::load();
        if (!k)
            GTEST_FAIL() << "no Kamailio fixture (VOIP_KAMAILIO_RUN)";
        kamailio = *k;
        // Our side sends 440 Hz, apart from the 500, 700 and 1000 Hz of the far ends, so a far
        // end's level lines tell whose sound it hears.
        media = media::WebRtcMediaSessionFactory::testTone(
            440.0, [](const media::MediaReport &) {}, { QStringLiteral("127.0.0.1") });
        // The factory keeps raw pointers to the media factory and to this fixture, so both must
        // outlive the harness. Its callback makes userAgent follow the newest agent, and the count
        // tells a replaced agent from one that recovered by itself.
        harness = std::make_unique<VoIPHarness>(kamailioUserAgents(kamailio, media.get(),
                                                    [this](sip::SipUserAgent *ua) {
                                                        userAgent = ua;
                                                        ++userAgentsMade;
                                                    }),
            kamailioAccount(sipUser));
        // Account requests go to the in-process simulator, and the hooks do nothing.
        authentication = std::make_unique<AuthenticationRepository>(
            std::make_shared<AuthenticationAPIDataProvider>(nullptr, ApiEndpoints::withOrigin(server.url(QString()))),
            harness->settingsData, harness->userData, std::make_shared<GoogleSignInDataProvider>(),
            AuthenticationRepository::Hooks { [](DebugLevel) {}, [] {}, [] {}, [](bool) {} });
        authentication->checkUser([this](AuthenticationStatus status) { statuses.append(status); });
        // A dial link that arrived before the call engine existed.
        if (!initialLink.isEmpty())
            links.handleLink(initialLink);
        VoIPBlocServices services = harness->services();
        services.deepLinking = &links;
        bloc = createBloc<VoIPBloc>(harness->sipua, harness->users, harness->settings, authentication.get(),
            harness->telephony, nullptr, nullptr, &harness->powerDialer, services);
        // A call appears in many states but under one key, so the set holds one entry per call
        // even after the call has left the map. Two calls to the same number differ by their id
        // and count as two.
        bloc->subscribe(bloc.get(), [this](const VoIPState &s) {
            for (const auto &[id, call] : *s.calls)
                callsSeen.insert(call->number + QStringLiteral(" ") + id);
        });
        bloc->subscribePresentation(bloc.get(), [this](const VoIPPresentationEvent &event) { shown.append(event); });
        // The "conflict" account is refused by the server and would time out here, so its test
        // does its own waiting. The dial link fixture keeps "alice" and does wait.
        if (sipUser == QStringLiteral("alice"))
            ASSERT_TRUE(waitFor([this] { return registered(); }, 15000)) << "our user agent did not register";
    }
    void TearDown() override
    {
        // The engine is null when SetUp gave up early, because TearDown runs even then.
        if (bloc)
            waitOrThrow(bloc->close());
        bloc.reset();
        // A condition that is never true makes waitFor a fixed pause, here 300 ms for work left
        // over after the engine is gone. The tests use the same form to show that something does
        // not happen.
        waitFor([] { return false; }, 300);
    }

    const VoIPState &state() const { return bloc->state(); }
    // Asks both the user agent and the engine's state, as the two need not change at the same
    // moment. The QPointer turns null when an agent is destroyed, so the gap between two agents
    // reads as not registered.
    bool registered() const
    {
        return userAgent && userAgent->isRegistered()
            && state().kamailioRegistrationStatus == KamailioRegistrationStatus::registered;
    }
    ExtendedCallPtr waitForCall(const std::function<bool(const ExtendedCall &)> &match, int ms = 15000)
    {
        return telvana::test::waitForCall(*bloc, match, ms);
    }
    static bool talking(const ExtendedCall &call)
    {
        const sip::SipCall *sip = VoIPBloc::sipCallOf(&call);
        return sip && sip->isEstablished();
    }
    // A connected call with `user`: placed by us (outgoing) or by the far end and accepted.
    ExtendedCallPtr connect(const QString &user, bool outgoing)
    {
        // For an incoming call nothing is started here: the far end must have a "call=alice" step
        // of its own.
        if (outgoing)
            bloc->add(CallTheNumberVoipEvent { user, QString(), ExtendedCallTypes::outgoing });
        // The match is by number alone, so an older call with the same user that is still in the
        // map would be taken for the new one.
        const ExtendedCallPtr call = waitForCall([&](const ExtendedCall &c) { return c.number == user; });
        if (!call)
            return nullptr;
        if (!outgoing) {
            // Accepting waits until the engine has brought the incoming call to the connecting
            // status.
            if (!waitFor([&] { return call->extendedStatus == ExtendedCallStatuses::connecting; }))
                return nullptr;
            bloc->add(AcceptCallControlVoIPEvent { call->id, true });
        }
        // Null stands for a timeout at any stage, so callers assert on the result before using it.
        return waitFor([&] { return talking(*call); }) ? call : nullptr;
    }
    // Holds a call; a call whose media is still being set up refuses the
    // hold, so it is asked again until it takes (bounded).
    bool hold(const ExtendedCallPtr &call)
    {
        // The call must already have its SIP call, as it has after connect() succeeded, because
        // the pointer is used without a check.
        sip::SipCall *sipCall = VoIPBloc::sipCallOf(call.get());
        // Twenty tries of up to 500 ms bound this at about 10 s. The state is read before each
        // try, so a hold that took during the second wait ends the loop without a third request.
        for (int attempt = 0; attempt < 20 && !sipCall->isOnHold(); ++attempt) {
            bloc->add(HoldCallControlVoipEvent { call->id });
            waitFor([&] { return sipCall->isOnHold(); }, 500);
        }
        return sipCall->isOnHold();
    }
    bool kamailioCtl(const QString &action)
    {
        // The script gets the action, the run directory and the same ports as before, so a
        // restarted server is found at its old address. The wait blocks without running the event
        // loop, so the engine notices a lost connection in the waitFor that follows. A script that
        // cannot start, runs over 30 s or exits with a non-zero code gives false.
        QProcess ctl;
        ctl.start(QStringLiteral("bash"),
            { qEnvironmentVariable("VOIP_KAMAILIO_CTL"), action, kamailio.run, QString::number(kamailio.wss),
                QString::number(kamailio.tcp), QString::number(kamailio.sipp) });
        return ctl.waitForFinished(30000) && ctl.exitCode() == 0;
    }

    // Read by SetUp, which runs after the constructors, so a derived fixture can choose another
    // account in its constructor.
    QString sipUser = QStringLiteral("alice");
    QString initialLink;
    // The engine holds a pointer to this, as it does to other members here. Members are destroyed
    // in reverse order, so whatever the engine uses has to stay declared above it.
    AppDeepLinking links;
    QSet<QString> callsSeen; // "number id" of every call record seen
    Kamailio kamailio;
    test::InProcessSimulator server;
    std::unique_ptr<AuthenticationRepository> authentication;
    QList<AuthenticationStatus> statuses;
    std::unique_ptr<media::WebRtcMediaSessionFactory> media;
    std::unique_ptr<VoIPHarness> harness;
    // Does not own the agent; it becomes null when the agent is destroyed.
    QPointer<sip::SipUserAgent> userAgent;
    int userAgentsMade = 0;
    std::unique_ptr<VoIPBloc> bloc;
    QList<VoIPPresentationEvent> shown;
};

// The SIP server answers the registration of "conflict" with 409.
class VoIPConflict : public VoIPLine
{
protected:
    VoIPConflict() { sipUser = QStringLiteral("conflict"); }
};

// A dial link came before sign-in.
class VoIPDialLink : public VoIPLine
{
protected:
    VoIPDialLink() { initialLink = QStringLiteral("tel:380671234567"); }
};

// A stand-in login manager on the test's private bus.
class FakeLogind
{
public:
    // Uses a named connection of its own, so the signals come from another bus client than the one
    // the sleep helper listens on. The flag stays false when there is no bus or another client
    // already owns the name.
    FakeLogind()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind")))
    {
        owned = bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLogind()
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    }
    // Like the real login manager, sends true just before sleep and false after waking.
    void prepareForSleep(bool starting)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << starting;
        bus.send(signal);
    }
    QDBusConnection bus;
    bool owned = false;
};

// With the default this gives "--auto-answer 300 --print-header Referred-By"; the printed header
// is what the attended transfer test searches for.
QStringList answering(int ms = 300)
{
    return { QStringLiteral("--auto-answer"), QString::number(ms), QStringLiteral("--print-header"),
        QStringLiteral("Referred-By") };
}

} // namespace

TEST_F(VoIPConflict, RegistrationRefusedWith409SignsOutAsAConflict)
{
    // Searches every status received so far, because the conflict need not be the first or the
    // last one.
    ASSERT_TRUE(waitFor([&] { return statuses.contains(AuthenticationStatus::conflictUnauthenticated); }, 15000))
        << statuses.size();
    EXPECT_EQ(state().kamailioRegistrationStatus, KamailioRegistrationStatus::failed);
    EXPECT_FALSE(harness->users.getUser().has_value());
    // No re-register check follows a conflict.
    harness->clock->advance(VoIPBloc::reRegisterCheckMs * 2);
    // Lets work queued by the clock jump run before the agents are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(userAgentsMade, 1);
}

TEST_F(VoIPDialLink, ANumberLinkedBeforeSignInIsDialledOnceWhenTheLineFirstComesUp)
{
    // Counts call records seen so far, including ended ones. The space after the number marks its
    // end, so a longer number with the same beginning does not match.
    const auto dialled = [&] {
        int n = 0;
        for (const QString &seen : std::as_const(callsSeen))
            n += seen.startsWith(QStringLiteral("380671234567 ")) ? 1 : 0;
        return n;
    };
    // Nobody answers that number here: the SIP server refuses it and the call goes.
    ASSERT_TRUE(waitFor([&] { return dialled() == 1; }));
    // The reconnect must not meet a live call, which would put it off until that call ends.
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }));
    bloc->add(ReconnectVoIPEvent {});
    // The count is needed beside registered(), which could still be true for the old agent right
    // after the event.
    ASSERT_TRUE(waitFor([&] { return userAgentsMade == 2 && registered(); }, 15000));
    // Gives a wrong second dial a second to show up before the count is read again.
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(dialled(), 1);
}

TEST_F(VoIPLine, WakeFromSleepRegistersTheLineAgain)
{
    // Without a session bus the helper has nothing to listen to, so the test is skipped here and
    // not failed.
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    FakeLogind logind;
    ASSERT_TRUE(logind.owned);
    DesktopSleepHelper sleep([this] { bloc->add(ReconnectVoIPEvent {}); }, [] {}, QDBusConnection::sessionBus());
    ASSERT_TRUE(sleep.isListeningToLogind());
    // Going to sleep alone must not reconnect: after 200 ms the first agent is still the only one
    // made.
    logind.prepareForSleep(true);
    waitFor([] { return false; }, 200);
    EXPECT_EQ(userAgentsMade, 1);
    QElapsedTimer woke;
    // Started before the signal, so the limit covers its delivery, the new agent and the
    // registration.
    woke.start();
    logind.prepareForSleep(false);
    ASSERT_TRUE(waitFor([&] { return userAgentsMade == 2 && registered(); }, 15000));
    const qint64 ms = woke.elapsed();
    std::printf("registered again %lld ms after the wake\n", static_cast<long long>(ms));
    EXPECT_LE(ms, 5000);
}

TEST_F(VoIPLine, SipServerRestartShowsTheLineDownThenRegisteredAgain)
{
    ASSERT_TRUE(kamailioCtl(QStringLiteral("stop")));
    // The loss must be seen before the server starts again; otherwise the later wait for
    // registered() could be met by the state from before the stop.
    ASSERT_TRUE(
        waitFor([&] { return state().kamailioTransportStatus == KamailioTransportStatus::disconnected; }, 15000));
    ASSERT_TRUE(kamailioCtl(QStringLiteral("start")));
    // Started once the script has returned, so the time the script takes is not counted.
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(waitFor([&] { return registered(); }, 30000)) << "not registered again";
    const qint64 ms = back.elapsed();
    std::printf("registered again %lld ms after the SIP server was back\n", static_cast<long long>(ms));
    // The user agent retries the transport every 5 s: at most one interval,
    // then the WebSocket, TLS and REGISTER round trips.
    EXPECT_LE(ms, 5500);
    EXPECT_EQ(state().kamailioTransportStatus, KamailioTransportStatus::connected);
    // The line came back by the user agent's own recovery, not by a restart.
    EXPECT_EQ(userAgentsMade, 1);
}

// The SIP server restarts under a live call: once the line is back the call
// tells the far end its new address, so the far end's hang-up still ends it.
TEST_F(VoIPLine, ACallOutlivesASipServerRestartAndTheFarEndsHangUpStillReachesUs)
{
    // The 25 s step leaves room for the server to stop, start and take both sides back, and for
    // the new address to be sent, before the far end hangs up.
    FarEnd bob(kamailio, QStringLiteral("bob"), 1000, answering(),
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("wait=25000"), QStringLiteral("hangup"), QStringLiteral("await=ENDED"),
            QStringLiteral("quit") });
    // The far end must be registered before it is called, or the server does not know where to
    // reach it.
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("registration REGISTERED")));
    const ExtendedCallPtr call = connect(QStringLiteral("bob"), true);
    ASSERT_TRUE(call) << bob.output().toStdString();
    sip::SipCall *sipCall = VoIPBloc::sipCallOf(call.get());
    ASSERT_TRUE(sipCall);
    QStringList log;
    QObject listening; // the log is this test's: it stops hearing when the test ends
    // Connected before the server stops, so no line of the recovery is missed. It hears the
    // present agent; lines of one made later would not reach this log.
    QObject::connect(userAgent, &sip::SipUserAgent::logLine, &listening, [&log](const QString &line) { log << line; });

    ASSERT_TRUE(kamailioCtl(QStringLiteral("stop")));
    ASSERT_TRUE(
        waitFor([&] { return state().kamailioTransportStatus == KamailioTransportStatus::disconnected; }, 15000));
    ASSERT_TRUE(kamailioCtl(QStringLiteral("start")));
    ASSERT_TRUE(waitFor([&] { return registered(); }, 30000)) << "not registered again";
    // This line shows the refresh being sent; the differently worded "target refreshed" awaited
    // next shows that it was accepted.
    EXPECT_TRUE(waitFor([&] { return !log.filter(QStringLiteral("refreshing the target")).isEmpty(); }, 5000))
        << log.join(u'\n').toStdString();
    // The far end takes our new address (once it is back on the line itself,
    // which on a loaded machine can take it several of our retries).
    EXPECT_TRUE(waitFor([&] { return !log.filter(QStringLiteral("target refreshed")).isEmpty(); }, 20000))
        << log.join(u'\n').toStdString() << "\nfar end:\n"
        << bob.output().toStdString();
    EXPECT_TRUE(talking(*call));

    // The far end hangs up 25 s after the answer; its BYE reaches us.
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 .*ENDED"), 30000)) << bob.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }, 5000)) << log.join(u'\n').toStdString();
    // The end report is checked before it is read. A remote originator proves that the far end's
    // hang-up ended the call and not a cleanup on our side.
    ASSERT_TRUE(sipCall->endReport());
    EXPECT_EQ(sipCall->endReport()->originator, sip::Originator::remote);
}

TEST_F(VoIPLine, ReconnectDuringALiveCallWaitsForItsEndThenRegistersANewUserAgent)
{
    FarEnd bob(kamailio, QStringLiteral("bob"), 1000, answering(),
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("registration REGISTERED")));
    const ExtendedCallPtr call = connect(QStringLiteral("bob"), true);
    ASSERT_TRUE(call) << bob.output().toStdString();
    ASSERT_EQ(state().kamailioTransportStatus, KamailioTransportStatus::connected);
    // Asked twice on purpose: both requests must merge into one, so the count ends at 2 and not at
    // 3.
    bloc->add(ReconnectVoIPEvent {});
    bloc->add(ReconnectVoIPEvent {});
    waitFor([] { return false; }, 1500);
    EXPECT_EQ(userAgentsMade, 1);
    EXPECT_TRUE(talking(*call));
    // An index of -1 means the far end has printed no end of the call so far.
    EXPECT_EQ(bob.indexOf(QRegularExpression(QStringLiteral("^call 1 .*ENDED"))), -1) << bob.output().toStdString();

    // Ending the call is what lets the waiting reconnect go on.
    bloc->add(EndCallControlVoIPEvent { call->id, false });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 .*ENDED")));
    ASSERT_TRUE(waitFor([&] { return userAgentsMade == 2 && registered(); }, 15000));
    // A second agent made for the second request would appear within this extra second.
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(userAgentsMade, 2);
    EXPECT_TRUE(state().calls->isEmpty());
}

TEST_F(VoIPLine, BlindTransferHandsTheCallerToTheTargetAfterTheReferIsAccepted)
{
    // Bob sends 1000 Hz and Carol 700 Hz, so each one's level lines show whether the other is
    // heard.
    FarEnd bob(kamailio, QStringLiteral("bob"), 1000, answering(),
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=30000"),
            QStringLiteral("quit") });
    FarEnd carol(kamailio, QStringLiteral("carol"), 700, answering(),
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=30000"),
            QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("registration REGISTERED")));
    ASSERT_TRUE(carol.waitForLine(QStringLiteral("registration REGISTERED")));
    const ExtendedCallPtr call = connect(QStringLiteral("bob"), true);
    ASSERT_TRUE(call) << bob.output().toStdString();

    // The event names just the target and no call; Bob's is the only one here.
    bloc->add(BlindTransferVoipEvent { QStringLiteral("carol") });
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }, 15000)) << bob.output().toStdString();
    // A transfer that works shows the user nothing.
    EXPECT_TRUE(shown.isEmpty());
    // Our own leg is gone by now, so 1000 Hz at Carol comes from Bob. A level line counts when it
    // is above -35 dB and within 25 Hz, so 990 Hz would pass and our 440 Hz would not.
    EXPECT_TRUE(waitFor([&] { return carol.loudLines(1000) > 0; }, 15000)) << carol.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return bob.loudLines(700) > 0; }, 15000)) << bob.output().toStdString();
}

TEST_F(VoIPLine, RefusedBlindTransferKeepsTheCallResumesItAndSaysSo)
{
    FarEnd bob(kamailio, QStringLiteral("bob"), 1000, answering(),
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=30000"),
            QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("registration REGISTERED")));
    const ExtendedCallPtr call = connect(QStringLiteral("bob"), true);
    ASSERT_TRUE(call) << bob.output().toStdString();
    sip::SipCall *sipCall = VoIPBloc::sipCallOf(call.get());
    // Held first, so that the resume after the refusal can be observed.
    ASSERT_TRUE(hold(call));

    bloc->add(BlindTransferVoipEvent { QStringLiteral("refused") });
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }, 15000));
    ASSERT_TRUE(std::holds_alternative<VoIPPresentationAlert>(shown.first()));
    EXPECT_TRUE(waitFor([&] { return !sipCall->isOnHold(); }));
    EXPECT_TRUE(state().calls->contains(call->id));
    EXPECT_TRUE(talking(*call));
    // Marks the end of the output so far. Bob may have heard our 440 Hz before the hold, and just
    // the lines printed from here on prove that sound flows again.
    const int mark = bob.lineCount();
    EXPECT_TRUE(waitFor([&] { return bob.loudLines(440, mark) > 0; }, 10000)) << bob.output().toStdString();
    EXPECT_EQ(bob.indexOf(QRegularExpression(QStringLiteral("^call 1 .*ENDED"))), -1) << bob.output().toStdString();
}

TEST_F(VoIPLine, AttendedTransferJoinsTheTwoOtherPartiesInEveryDirection)
{
    struct Case {
        bool heldOutgoing;
        bool activeOutgoing;
    };
    // Covers the four mixes of who placed each call. In the third case Bob calls us and is held,
    // then we call Carol.
    for (const Case &c : { Case { false, false }, Case { true, true }, Case { false, true }, Case { true, false } }) {
        SCOPED_TRACE(
            ::testing::Message() << "held outgoing " << c.heldOutgoing << ", active outgoing " << c.activeOutgoing);
        // The far end either calls us or waits for our call, so its steps are the reverse of our
        // direction: a held call that is outgoing for us makes Bob wait.
        const auto steps = [](bool callsUs) {
            QStringList s { QStringLiteral("await-registered") };
            s << (callsUs ? QStringLiteral("call=alice") : QStringLiteral("await-incoming"));
            return s << QStringLiteral("wait=40000") << QStringLiteral("quit");
        };
        // Both far ends live inside the loop body, so their processes are stopped before the next
        // case registers the same names again.
        FarEnd bob(kamailio, QStringLiteral("bob"), 1000, answering(), steps(!c.heldOutgoing));
        ASSERT_TRUE(bob.waitForLine(QStringLiteral("registration REGISTERED")));
        const ExtendedCallPtr held = connect(QStringLiteral("bob"), c.heldOutgoing);
        ASSERT_TRUE(held) << bob.output().toStdString();
        ASSERT_TRUE(hold(held));

        FarEnd carol(kamailio, QStringLiteral("carol"), 700, answering(), steps(!c.activeOutgoing));
        ASSERT_TRUE(carol.waitForLine(QStringLiteral("registration REGISTERED")));
        const ExtendedCallPtr active = connect(QStringLiteral("carol"), c.activeOutgoing);
        ASSERT_TRUE(active) << carol.output().toStdString();
        // Carol's call must be the active one before the transfer, because the event carries the
        // held call's id alone and the other leg is not named.
        ASSERT_TRUE(waitFor([&] { return state().activeCall == active; }));
        // Making the second call must not have resumed the first.
        ASSERT_TRUE(VoIPBloc::sipCallOf(held.get())->isOnHold());

        bloc->add(AttendedTransferTheNumberVoipEvent { held->id });
        // We end the held leg ourselves; the other one is ended by the far end it was replaced at.
        ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }, 20000)) << bob.output().toStdString() << "\n---\n"
                                                                              << carol.output().toStdString();
        EXPECT_TRUE(waitFor([&] { return carol.loudLines(1000) > 0; }, 15000)) << carol.output().toStdString();
        EXPECT_TRUE(waitFor([&] { return bob.loudLines(700) > 0; }, 15000)) << bob.output().toStdString();
        // The Referred-By header names the referring leg's party at the service's domain.
        const QRegularExpression referredBy(QStringLiteral("^header \\d+ Referred-By: <sip:(bob|carol)@localhost>"));
        // Which far end gets the header depends on the direction, so one match is enough: with -1
        // for Bob and 12 for Carol the larger index is 12 and the check passes.
        EXPECT_GE(std::max(bob.indexOf(referredBy), carol.indexOf(referredBy)), 0)
            << bob.output().toStdString() << "\n---\n"
            << carol.output().toStdString();
    }
}

TEST_F(VoIPLine, ListenInCallReachesTheSpyChannelWithItsId)
{
    // Prints another header than answering() does, the one that carries the listen-in id.
    FarEnd spy(kamailio, QStringLiteral("spychannel"), 500,
        { QStringLiteral("--auto-answer"), QStringLiteral("300"), QStringLiteral("--print-header"),
            QStringLiteral("X-spy-unique") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=30000"),
            QStringLiteral("quit") });
    ASSERT_TRUE(spy.waitForLine(QStringLiteral("registration REGISTERED")));
    // An id without a digit: the connect error and no call.
    links.handleLink(QStringLiteral("vexspy://spy?number=0441112233&spyId=abc"));
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    // Taking the event out empties the list again, so the later wait for a shown event cannot be
    // met by this first error. std::get throws if the event is of another kind.
    EXPECT_EQ(std::get<VoIPPresentationError>(shown.takeFirst()).error, VoIPError::connectToSpyError);
    links.handleLink(QStringLiteral("vexspy://spy?number=0441112233&spyId=1650.77&clientId=g7"));
    // No number is needed in the match, as the refused link left no call behind.
    const ExtendedCallPtr call = waitForCall([](const ExtendedCall &c) { return talking(c); });
    ASSERT_TRUE(call) << spy.output().toStdString();
    EXPECT_EQ(call->extendedType, ExtendedCallTypes::deepLinkSpy);
    EXPECT_EQ(call->number, QStringLiteral("0441112233"));
    EXPECT_EQ(call->clientId, QStringLiteral("g7"));
    // The dot is escaped, so the id must arrive exactly as the link gave it.
    EXPECT_TRUE(spy.waitForLine(QStringLiteral("X-spy-unique.*1650\\.77"))) << spy.output().toStdString();

    // A second link during a live listen-in call gives an error, even though its id differs from
    // the first one's.
    links.handleLink(QStringLiteral("vexspy://spy?number=0441112233&spyId=1650.78"));
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(std::get<VoIPPresentationError>(shown.first()).error, VoIPError::spyCallExistError);
    bloc->add(EndSpyCallEvent {});
    // The end is checked on both sides: in the far end's output here, then in the engine's own
    // call map.
    EXPECT_TRUE(spy.waitForLine(QStringLiteral("^call 1 .*ENDED")));
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }));
}
