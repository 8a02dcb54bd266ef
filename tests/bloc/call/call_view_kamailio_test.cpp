// The call screen over the real call engine, our SIP user agent and a private
// Kamailio, with telvana-sip far ends: a call from bob opens the screen by
// itself when its notification is tapped; the screen's keys answer, mute,
// hold and release it; digits typed on the dial-pad sheet reach bob; the
// transfer sheet hands bob to carol (who then hears him) and only then says
// "Transfer to carol"; the hang-up key ends a call and the screen closes
// itself once the engine asks.
#include "../voip/voip_kamailio_support.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_book/components/row_buttons/contact_row_buttons_widget.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/core/core_call_bars_view.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/dialer/dialer_view.h"
#include "media/webrtc_media_session_factory.h"
#include "shell/call_route.h"
#include "shell/call_screen_router.h"
#include "sip/sip_call.h"
#include "sip/sip_user_agent.h"
#include "support/await.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

constexpr double kBobHz = 1000;
constexpr double kCarolHz = 700;

Employee colleague(const QString &extension)
{
    Employee e;
    e.staffId = QStringLiteral("s-") + extension;
    e.extensionNumber = extension;
    e.fio = QStringLiteral("Carol Novak");
    e.status = EmployeeStatus::online;
    e.directions.main << EmployeeContact { EmployeeContactType::sip, extension };
    return e;
}

class CallScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto k = Kamailio::load();
        if (!k)
            GTEST_FAIL() << "no Kamailio fixture (VOIP_KAMAILIO_RUN)";
        kamailio = *k;
        media = media::WebRtcMediaSessionFactory::testTone(
            440.0, [](const media::MediaReport &) {}, { QStringLiteral("127.0.0.1") });
        harness = std::make_unique<VoIPHarness>(
            kamailioUserAgents(kamailio, media.get(), [this](sip::SipUserAgent *ua) { userAgent = ua; }),
            kamailioAccount());
        bloc = harness->makeBloc();
        dialer = createBloc<DialerBloc>();
        ASSERT_TRUE(waitFor(
            [this] {
                return userAgent && userAgent->isRegistered()
                    && bloc->state().kamailioRegistrationStatus == KamailioRegistrationStatus::registered;
            },
            15000))
            << "our user agent did not register";

        // The main page: its call bars open the call screen.
        navigator = std::make_unique<Navigator>();
        navigator->resize(400, 710);
        navigator->push(new QWidget, QStringLiteral("/core"));
        CallBarLinks bars;
        VoIPBloc *voip = bloc.get();
        bars.send = [voip](const VoIPEvent &event) { voip->add(event); };
        bars.navigatorCanPop = [this] { return navigator->currentRouteName() != QStringLiteral("/core"); };
        bars.currentPageName = [this] { return navigator->currentRouteName(); };
        bars.openCallScreen = [this](const QString &number) {
            if (navigator->currentRouteName() == CallView::routeName())
                return;
            CallRouteScope scope;
            scope.voip = bloc.get();
            scope.dialer = dialer.get();
            scope.callBars = barLinks;
            scope.contactBookView = [](const ContactBookViewArgs &args, CallActions *actions) -> QWidget * {
                auto *view = new ContactBookView([](const ContactBookEvent &) {}, actions, args);
                ContactBookLoadedState book;
                book.extensionNumber = QStringLiteral("alice");
                book.contactBook.employees = { colleague(QStringLiteral("carol")) };
                view->render(book);
                return view;
            };
            pushCallView(*navigator, scope, number.isEmpty() ? std::nullopt : std::optional<QString>(number));
            ++screensOpened;
        };
        barLinks = bars;
        callBars = new CoreWaitingCallListCallBarView(bars, true, navigator->currentPage());
        bloc->subscribe(callBars, [this](const VoIPState &state) { callBars->render(state); });
        // The shell's router opens the call screen when the VoIP state asks for it.
        CallScreenRouter::Links route;
        route.send = bars.send;
        route.openCallScreen = [this] { barLinks.openCallScreen(QString()); };
        route.modalInFront = [] { return false; };
        router = std::make_unique<CallScreenRouter>(route, callBars);
        bloc->subscribe(callBars, [this](const VoIPState &state) { router->follow(state); });
        navigator->show();
    }
    void TearDown() override
    {
        navigator.reset();
        if (bloc)
            waitOrThrow(bloc->close());
        bloc.reset();
        if (dialer)
            waitOrThrow(dialer->close());
        dialer.reset();
        waitFor([] { return false; }, 300);
    }

    const VoIPState &state() const { return bloc->state(); }
    CallView *screen() const { return qobject_cast<CallView *>(navigator->currentPage()); }
    bool shows(CallActionKey key) const { return screen() && screen()->actionButton(key); }
    void tap(CallActionKey key)
    {
        ASSERT_TRUE(waitFor([&] { return shows(key); })) << callActionTooltipKey(key).toStdString();
        qobject_cast<QAbstractButton *>(screen()->actionButton(key))->click();
    }
    // Taps the key until `done` holds: a call whose media is still being set
    // up after a re-INVITE refuses the next one, and the key stays for another
    // tap (bounded).
    bool tapUntil(CallActionKey key, const std::function<bool()> &done)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!waitFor([&] { return shows(key); }))
                return done();
            qobject_cast<QAbstractButton *>(screen()->actionButton(key))->click();
            if (waitFor(done, 1000))
                return true;
        }
        return done();
    }
    QString snackBar() const
    {
        SnackBarHost *host = navigator->snackBarHost();
        return host && host->current() ? host->current()->message : QString();
    }
    // Bob calls us; the tap on the incoming-call notification opens the call
    // screen by itself; the screen's answer key takes the call.
    ExtendedCallPtr answerBob(FarEnd &bob)
    {
        ExtendedCallPtr call;
        waitFor([&] {
            call = state().activeCall;
            return call && call->extendedStatus == ExtendedCallStatuses::connecting;
        });
        if (!call)
            return nullptr;
        EXPECT_EQ(call->number, QStringLiteral("bob"));
        bloc->add(AutoRouteToCallViewEvent { true }); // as the notification's body tap adds it
        EXPECT_TRUE(waitFor([&] { return screen() != nullptr; })) << "the call screen did not open by itself";
        EXPECT_EQ(screensOpened, 1);
        EXPECT_FALSE(state().isAutoRouteToCallView);
        if (!screen())
            return nullptr;
        EXPECT_EQ(screen()->actionKeys(), (QList<CallActionKey> { CallActionKey::pickUp, CallActionKey::hangUp }));
        EXPECT_EQ(screen()->statusText(), QStringLiteral("Connecting"));
        tap(CallActionKey::pickUp);
        const sip::SipCall *sipCall = VoIPBloc::sipCallOf(call.get());
        if (!waitFor(
                [&] { return sipCall->isEstablished() && call->extendedStatus == ExtendedCallStatuses::progress; }))
            return nullptr;
        // The record changed in place: the ticker's next second draws it.
        harness->clock->advance(1000);
        EXPECT_TRUE(waitFor([&] { return screen() && screen()->statusText() == QStringLiteral("Progress"); }));
        return call;
    }

    Kamailio kamailio;
    std::unique_ptr<media::WebRtcMediaSessionFactory> media;
    std::unique_ptr<VoIPHarness> harness;
    sip::SipUserAgent *userAgent = nullptr;
    std::unique_ptr<VoIPBloc> bloc;
    std::unique_ptr<DialerBloc> dialer;
    std::unique_ptr<Navigator> navigator;
    CallBarLinks barLinks;
    std::unique_ptr<CallScreenRouter> router;
    CoreWaitingCallListCallBarView *callBars = nullptr;
    int screensOpened = 0;
};

} // namespace

TEST_F(CallScreen, AnswerMuteHoldDigitsFromTheDialPadAndHangUp)
{
    FarEnd bob(kamailio, QStringLiteral("bob"), kBobHz, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=alice"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    const ExtendedCallPtr call = answerBob(bob);
    ASSERT_TRUE(call) << bob.output().toStdString();
    sip::SipCall *sipCall = VoIPBloc::sipCallOf(call.get());
    EXPECT_TRUE(waitFor([&] { return bob.loudLines(440) > 0; }, 15000)) << bob.output().toStdString();

    // Mute, then unmute.
    tap(CallActionKey::mute);
    ASSERT_TRUE(waitFor([&] { return sipCall->isMuted(); }));
    harness->clock->advance(1000); // the ticker's next second redraws
    ASSERT_TRUE(waitFor([&] { return shows(CallActionKey::unmute); }));
    tap(CallActionKey::unmute);
    ASSERT_TRUE(waitFor([&] { return !sipCall->isMuted(); }));

    // Hold and release; bob sees both.
    ASSERT_TRUE(tapUntil(CallActionKey::pause, [&] { return sipCall->isOnHold(); })) << bob.output().toStdString();
    harness->clock->advance(1000);
    ASSERT_TRUE(waitFor([&] { return shows(CallActionKey::play); }));
    ASSERT_TRUE(tapUntil(CallActionKey::play, [&] { return !sipCall->isOnHold(); })) << bob.output().toStdString();

    // Digits typed on the dial-pad sheet reach bob as telephone events.
    qobject_cast<QAbstractButton *>(screen()->dialerButton())->click();
    DialerView *pad = navigator->findChild<DialerView *>();
    ASSERT_NE(pad, nullptr);
    pad->pressKey(DialerKey::one);
    pad->pressKey(DialerKey::two);
    pad->pressKey(DialerKey::hash);
    EXPECT_TRUE(waitFor([&] { return bob.digits() == QStringLiteral("12#"); }, 10000)) << bob.output().toStdString();
    navigator->pop(); // the sheet
    ASSERT_NE(screen(), nullptr);

    // Hang up from the action bar (a connected incoming call is declined: a BYE).
    tap(CallActionKey::hangUp);
    EXPECT_TRUE(bob.waitForLine(QStringLiteral("ENDED"))) << bob.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return screen() && screen()->statusText() == QStringLiteral("Ended"); }));
    EXPECT_TRUE(screen()->actionKeys().isEmpty());
    // Three seconds later the engine asks the screen to close; it goes and says so.
    harness->clock->advance(VoIPBloc::closeCallViewDelayMs);
    EXPECT_TRUE(waitFor([&] { return navigator->currentRouteName() == QStringLiteral("/core"); }));
    EXPECT_TRUE(waitFor([&] { return !state().isCloseCallView; }));
}

TEST_F(CallScreen, BlindTransferFromTheTransferSheetHandsBobToCarol)
{
    FarEnd carol(kamailio, QStringLiteral("carol"), kCarolHz,
        { QStringLiteral("--auto-answer"), QStringLiteral("300") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=30000"),
            QStringLiteral("quit") });
    ASSERT_TRUE(carol.waitForLine(QStringLiteral("registration REGISTERED")));
    FarEnd bob(kamailio, QStringLiteral("bob"), kBobHz, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=alice"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("wait=30000"), QStringLiteral("quit") });
    const ExtendedCallPtr call = answerBob(bob);
    ASSERT_TRUE(call) << bob.output().toStdString();

    tap(CallActionKey::transfer);
    TileTransferButton *transfer = nullptr;
    ASSERT_TRUE(waitFor([&] {
        transfer = navigator->findChild<TileTransferButton *>();
        return transfer != nullptr;
    }));
    ASSERT_TRUE(transfer->isEnabled());
    transfer->click();
    // Nothing is claimed before the far end answers the REFER.
    EXPECT_NE(snackBar(), QStringLiteral("Transfer to carol"));
    EXPECT_EQ(navigator->currentRouteName(), CallView::routeName()); // the sheet closed

    ASSERT_TRUE(waitFor([&] { return state().calls->isEmpty(); }, 15000)) << bob.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return snackBar() == QStringLiteral("Transfer to carol"); }));
    // The far ends now hear each other.
    EXPECT_TRUE(waitFor([&] { return carol.loudLines(kBobHz) > 0; }, 15000)) << carol.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return bob.loudLines(kCarolHz) > 0; }, 15000)) << bob.output().toStdString();
}
