// A call from the client page through the route's call actions, the real
// call engine, our SIP user agent and a private Kamailio to a telvana-sip far
// end that answers and hangs up.
#include "../voip/voip_test_support.h"

#include "bloc/contact_page/contact_page_client_view.h"
#include "bloc/core/core_scope.h"
#include "media/webrtc_media_session_factory.h"
#include "sip/sip_user_agent.h"
#include "sip/websocket_sip_transport.h"
#include "support/await.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace {

struct Kamailio {
    int wss = 0;
    int tcp = 0;
    QList<QSslCertificate> ca;

    static std::optional<Kamailio> load()
    {
        Kamailio k;
        const QString run = qEnvironmentVariable("VOIP_KAMAILIO_RUN");
        QFile ports(run + QStringLiteral("/ports"));
        if (run.isEmpty() || !ports.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QStringList parts = QString::fromLatin1(ports.readAll()).simplified().split(u' ');
        if (parts.size() < 2)
            return std::nullopt;
        k.wss = parts[0].toInt();
        k.tcp = parts[1].toInt();
        QFile cert(run + QStringLiteral("/cert.pem"));
        if (cert.open(QIODevice::ReadOnly))
            k.ca = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);
        return k;
    }
};

class FarEnd {
public:
    FarEnd(const Kamailio &k, const QString &user, const QStringList &options, const QStringList &steps)
    {
        QStringList args{QStringLiteral("--server"), QStringLiteral("tcp://127.0.0.1:%1").arg(k.tcp),
                         QStringLiteral("--user"), user, QStringLiteral("--password"), user + QStringLiteral("pw"),
                         QStringLiteral("--domain"), QStringLiteral("localhost"), QStringLiteral("--media-address"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("--step-timeout"), QStringLiteral("60000")};
        args << options << steps;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += QString::fromUtf8(m_process.readAll()); });
        m_process.start(QStringLiteral(TELVANA_SIP_TOOL), args);
        m_process.waitForStarted(5000);
    }
    ~FarEnd()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    bool waitForText(const QString &text, int ms = 15000) const
    {
        return waitFor([&] { return m_output.contains(text); }, ms);
    }
    std::string output() const { return m_output.toStdString(); }

private:
    QProcess m_process;
    QString m_output;
};

} // namespace

TEST(ClientPageKamailio, CallsTheClientsPhoneThroughTheServer)
{
    const auto k = Kamailio::load();
    ASSERT_TRUE(k) << "no Kamailio fixture (VOIP_KAMAILIO_RUN)";
    const Kamailio kamailio = *k;

    auto media = media::WebRtcMediaSessionFactory::testTone(440.0, [](const media::MediaReport &) {},
                                                            {QStringLiteral("127.0.0.1")});
    sip::SipUserAgent *userAgent = nullptr;
    VoIPHarness harness(
        [&] {
            auto ua = std::make_unique<sip::SipUserAgent>(media.get());
            ua->setTransportFactory([&kamailio](const sip::UaSettings &settings, QObject *parent) {
                sip::UaSettings local = settings;
                local.webSocketUrl = QStringLiteral("wss://localhost:%1").arg(kamailio.wss);
                local.extraCaCertificates = kamailio.ca;
                return new sip::WebSocketSipTransport(local, parent);
            });
            userAgent = ua.get();
            return ua;
        },
        SipUaUserData{QStringLiteral("alice"), QStringLiteral("alicepw"), QStringLiteral("localhost"),
                      QStringLiteral("alice"), std::nullopt, std::nullopt, std::nullopt});
    // The route's call actions over the call engine.
    CoreScope::Factories factories;
    factories.voip = [&harness] { return harness.makeBloc(); };
    CoreScope scope(factories);
    VoIPBloc &voip = scope.voip();
    ASSERT_TRUE(waitFor([&] { return userAgent && userAgent->isRegistered(); }, 15000));

    FarEnd client(kamailio, QStringLiteral("5550103"), {QStringLiteral("--auto-answer"), QStringLiteral("300")},
                  {QStringLiteral("await-registered"), QStringLiteral("await-incoming"),
                   QStringLiteral("await=CONFIRMED"), QStringLiteral("wait=1500"), QStringLiteral("hangup"),
                   QStringLiteral("wait=60000")});
    ASSERT_TRUE(client.waitForText(QStringLiteral("registration REGISTERED"))) << client.output();

    Client olivia;
    olivia.id = 9101;
    olivia.fullName = QStringLiteral("Olivia Brooks");
    olivia.googleClientId = QStringLiteral("GA1.2.77");
    olivia.contactDirections.phones.append(
        ClientContact{QStringLiteral("/contact_directions/1"), 1, ClientContactType::phone, QStringLiteral("work"),
                      QStringLiteral("5550103")});
    QStringList callScreens;
    ContactPageClientView::Openers openers;
    openers.callScreen = [&](const QString &number) { callScreens << number; };
    ContactPageClientView page(ContactPageClientArgs{olivia, false}, &scope.callActions(), nullptr, openers);
    page.pressCall();
    EXPECT_EQ(callScreens, QStringList{"5550103"});

    ExtendedCallPtr call;
    ASSERT_TRUE(waitFor([&] {
        for (const auto &entry : *voip.state().calls)
            if (entry.second->number == QStringLiteral("5550103"))
                call = entry.second;
        return bool(call);
    }, 10000));
    EXPECT_EQ(call->extendedType, ExtendedCallTypes::outgoing);
    ASSERT_TRUE(client.waitForText(QStringLiteral("incoming"))) << client.output();
    ASSERT_TRUE(client.waitForText(QStringLiteral("CONFIRMED"))) << client.output();
    // The far end hangs up: the call is gone.
    ASSERT_TRUE(waitFor([&] { return voip.state().calls->isEmpty(); }, 15000)) << client.output();

    waitOrThrow(scope.close());
    waitFor([] { return false; }, 300);
}
