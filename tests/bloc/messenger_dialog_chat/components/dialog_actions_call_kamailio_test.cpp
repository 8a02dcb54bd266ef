// "Call" from a dialog's actions menu places a real call through the call
// engine: our SIP user agent registers with a private Kamailio, the far end
// is telvana-sip answering with its own tone, and both ends hear each other.
#include "../../voip/voip_kamailio_support.h"
#include "bloc/messenger_dialog_chat/components/dialog_header_widget.h"
#include "media/webrtc_media_session_factory.h"
#include "sip/sip_user_agent.h"
#include "support/await.h"

#include <QMenu>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

// Registration comes first on both sides: our user agent must be registered before bob starts, and
// bob before the menu is triggered, or the call would have nobody to reach. The tones then show
// that audio flows each way.
TEST(DialogActionsCall, TheMenusCallReachesTheFarEndThroughTheCallEngine)
{
    // A missing fixture fails the test here instead of skipping it.
    const auto kamailio = Kamailio::load();
    ASSERT_TRUE(kamailio) << "no Kamailio fixture (VOIP_KAMAILIO_RUN)";
    QList<double> heardHz;
    // We send 440 Hz and bob 1000 Hz, so neither end can mistake its own tone for the other's.
    auto media = media::WebRtcMediaSessionFactory::testTone(440.0,
        [&](const media::MediaReport &report) {
            // Level reports at -35 dB or quieter are dropped, so near silence adds no frequency to
            // the list.
            if (report.kind == media::MediaReport::Kind::Level && report.rmsDb > -35.0)
                heardHz.append(report.dominantHz);
        },
        { QStringLiteral("127.0.0.1") });
    // Stays null until the factory callback hands over the agent, which is why the wait below
    // tests the pointer before asking for its registration.
    sip::SipUserAgent *userAgent = nullptr;
    VoIPHarness harness(
        kamailioUserAgents(*kamailio, media.get(), [&](sip::SipUserAgent *ua) { userAgent = ua; }), kamailioAccount());
    std::unique_ptr<VoIPBloc> bloc = harness.makeBloc();
    ASSERT_TRUE(waitFor([&] { return userAgent && userAgent->isRegistered(); }, 15000))
        << "our user agent did not register";

    // Bob's script blocks at each await in turn, so its last steps run only after our side hangs
    // up.
    FarEnd bob(*kamailio, QStringLiteral("bob"), 1000, { QStringLiteral("--auto-answer"), QStringLiteral("500") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("registration REGISTERED"))) << bob.output().toStdString();

    // The dialog's screen with its menu; the dialog's phone is bob's number.
    QWidget screen;
    QStringList callScreens;
    DialogActionLinks links;
    links.addVoipEvent = voipEventLink(bloc.get());
    links.openCallScreen = [&](const QString &number) { callScreens.append(number); };
    DialogActionsContext context;
    context.phone = QStringLiteral("bob");
    context.dialogId = QStringLiteral("d-1");
    DialogActionsMenuButton menuButton(
        [&] {
            return dialogActionItems({ context.phone, std::nullopt, false, false, false, false });
        },
        [&](int value) { runDialogAction(value, context, links, &screen); }, &screen);
    std::unique_ptr<QMenu> menu(menuButton.buildMenu());
    QAction *call = nullptr;
    for (QAction *action : menu->actions())
        if (action->data().toInt() == DialogAction::call)
            call = action;
    ASSERT_NE(call, nullptr);
    // The trigger opens the call screen synchronously, so the next line checks it without waiting,
    // while the call itself must be awaited.
    call->trigger();
    EXPECT_EQ(callScreens, QStringList { QStringLiteral("bob") });

    const ExtendedCallPtr placed
        = waitForCall(*bloc, [](const ExtendedCall &c) { return c.number == QStringLiteral("bob"); });
    ASSERT_TRUE(placed) << "no call in the VoIP state";
    EXPECT_EQ(placed->extendedType, ExtendedCallTypes::outgoing);
    ASSERT_TRUE(waitFor([&] { return placed->extendedStatus == ExtendedCallStatuses::progress; }, 15000))
        << bob.output().toStdString();
    EXPECT_TRUE(waitFor(
        [&] {
            // A reading counts as bob's tone from 975 to 1025 Hz.
            return std::any_of(heardHz.begin(), heardHz.end(), [](double hz) { return std::abs(hz - 1000) <= 25.0; });
        },
        15000))
        << "we never heard bob's tone";
    EXPECT_TRUE(waitFor([&] { return bob.loudLines(440) > 0; }, 15000)) << bob.output().toStdString();

    bloc->add(EndCallControlVoIPEvent { placed->id, false });
    ASSERT_TRUE(waitFor([&] { return bloc->state().calls->isEmpty(); }));
    EXPECT_TRUE(bob.waitForLine(QStringLiteral("ENDED")));
    // Closing is awaited before the bloc is destroyed, and the pause after that still runs with
    // the media factory alive.
    waitOrThrow(bloc->close());
    bloc.reset();
    waitFor([] { return false; }, 300); // the user agent says goodbye before the media factory goes
}
