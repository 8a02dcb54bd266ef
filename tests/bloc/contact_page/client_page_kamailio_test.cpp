// A call from the client page through the route's call actions, the real
// call engine, our SIP user agent and a private Kamailio to a telvana-sip far
// end that answers and hangs up. The phone is stored as the client typed it:
// the line dials its digits, and the call knows the client.
#include "../voip/voip_kamailio_support.h"
#include "bloc/contact_page/contact_page_client_view.h"
#include "media/webrtc_media_session_factory.h"
#include "shell/core_scope.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

TEST(ClientPageKamailio, CallsTheClientsPhoneThroughTheServer)
{
    const auto k = Kamailio::load();
    ASSERT_TRUE(k) << "no Kamailio fixture (VOIP_KAMAILIO_RUN)";
    const Kamailio kamailio = *k;

    auto media = media::WebRtcMediaSessionFactory::testTone(
        440.0, [](const media::MediaReport &) {}, { QStringLiteral("127.0.0.1") });
    sip::SipUserAgent *userAgent = nullptr;
    VoIPHarness harness(
        kamailioUserAgents(kamailio, media.get(), [&](sip::SipUserAgent *ua) { userAgent = ua; }), kamailioAccount());
    // The route's call actions over the call engine.
    CoreScope::Factories factories;
    factories.voip = [&harness] { return harness.makeBloc(); };
    CoreScope scope(factories);
    VoIPBloc &voip = scope.voip();
    ASSERT_TRUE(waitFor([&] { return userAgent && userAgent->isRegistered(); }, 15000));

    FarEnd client(kamailio, QStringLiteral("555010103"), FarEndSetup { .stepTimeoutMs = 60000 },
        { QStringLiteral("--auto-answer"), QStringLiteral("300") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("wait=1500"), QStringLiteral("hangup"), QStringLiteral("wait=60000") });
    ASSERT_TRUE(client.waitForText(QStringLiteral("registration REGISTERED"))) << client.output().toStdString();

    Client olivia;
    olivia.id = 9101;
    olivia.fullName = QStringLiteral("Olivia Brooks");
    olivia.googleClientId = QStringLiteral("GA1.2.77");
    olivia.contactDirections.phones.append(ClientContact { QStringLiteral("/contact_directions/1"), 1,
        ClientContactType::phone, QStringLiteral("work"), QStringLiteral("(555) 010-103") });
    QStringList callScreens;
    ContactPageClientView::Openers openers;
    openers.callScreen = [&](const QString &number) { callScreens << number; };
    ContactPageClientView page(ContactPageClientArgs { olivia, false }, &scope.callActions(), nullptr, openers);
    page.pressCall();
    EXPECT_EQ(callScreens, QStringList { "555010103" });

    const ExtendedCallPtr call = waitForCall(
        voip, [](const ExtendedCall &c) { return c.number == QStringLiteral("555010103"); }, 10000);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->extendedType, ExtendedCallTypes::outgoing);
    // The call bars and history name the call after the client.
    const TelephonyData stored = harness.telephony.getTelephonyData(QStringLiteral("555010103"));
    EXPECT_EQ(stored.name, QStringLiteral("Olivia Brooks"));
    EXPECT_EQ(stored.contactId, std::optional<qint64>(9101));
    ASSERT_TRUE(client.waitForText(QStringLiteral("incoming"))) << client.output().toStdString();
    ASSERT_TRUE(client.waitForText(QStringLiteral("CONFIRMED"))) << client.output().toStdString();
    // The far end hangs up: the call is gone.
    ASSERT_TRUE(waitFor([&] { return voip.state().calls->isEmpty(); }, 15000)) << client.output().toStdString();

    waitOrThrow(scope.close());
    waitFor([] { return false; }, 300);
}
