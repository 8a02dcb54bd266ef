// A campaign of three rows through the real call engine, our SIP user agent
// and a private Kamailio: the first number answers and hangs up, the second
// is busy (486), the third never answers and is cut at the dialing
// duration. Each row is acknowledged once with its outcome.
#include "power_dialer_test_support.h"

#include "media/webrtc_media_session_factory.h"
#include "sip/sip_user_agent.h"
#include "sip/websocket_sip_transport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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
        QObject::connect(&m_process, &QProcess::readyRead, [this] {
            m_output += QString::fromUtf8(m_process.readAll());
        });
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

TEST(PowerDialerKamailio, CampaignOfThreeRowsAnsweredBusyAndUnanswered)
{
    const auto k = Kamailio::load();
    ASSERT_TRUE(k) << "no Kamailio fixture (VOIP_KAMAILIO_RUN)";
    const Kamailio kamailio = *k;

    InProcessSimulator server;
    ASSERT_TRUE(server.started);
    server.control("POST", QStringLiteral("reset"));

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
    User user = campaignEmployee();
    user.qorSip = QStringLiteral("alice");
    harness.userData->setUser(user);
    harness.changeSettings([](Settings &tree) {
        tree.powerDialerSettings = std::make_shared<PowerDialerSettings>(PowerDialerSettings{"1", "20", false});
    });
    // The campaign's numbers are the far ends' SIP names.
    const Json rows = Json::array({
        Json{{"campaignRow", {{"id", 701}, {"phone_number", "5550101"}, {"fio", "Answering"}}}, {"isLastNumber", false}},
        Json{{"campaignRow", {{"id", 702}, {"phone_number", "5550102"}, {"fio", nullptr}}}, {"isLastNumber", false}},
        Json{{"campaignRow", {{"id", 703}, {"phone_number", "5550103"}, {"fio", nullptr}}}, {"isLastNumber", true}},
    });
    // The latest matching script answers first: script them last row first.
    for (int i = 2; i >= 0; --i)
        server.script({{"verb", "GET"}, {"times", 1}, {"status", 200}, {"body", rows[i]}});

    ApiClientOptions options;
    options.wait = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
    PowerDialerRepository repository(
        harness.userData,
        std::make_unique<PowerDialerAPIDataProvider>(
            std::make_unique<ApiClient>(options),
            ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())))));
    FakeEvents events;
    auto dialer = createBloc<PowerDialerBloc>(repository, harness.users, harness.telephony, harness.settings, events,
                                              harness.lifecycle, harness.internet, harness.clock);
    auto voip = createBloc<VoIPBloc>(harness.sipua, harness.users, harness.settings, nullptr, harness.telephony, nullptr,
                                     nullptr, dialer.get(), harness.services());
    VoIPBlocDialerAdapter adapter(*voip);
    dialer->setVoip(&adapter);
    ASSERT_TRUE(waitFor([&] { return userAgent && userAgent->isRegistered(); }, 15000));

    FarEnd answering(kamailio, QStringLiteral("5550101"), {QStringLiteral("--auto-answer"), QStringLiteral("300")},
                     {QStringLiteral("await-registered"), QStringLiteral("await-incoming"),
                      QStringLiteral("await=CONFIRMED"), QStringLiteral("wait=1500"), QStringLiteral("hangup"),
                      QStringLiteral("wait=60000")});
    FarEnd busy(kamailio, QStringLiteral("5550102"), {QStringLiteral("--auto-reject"), QStringLiteral("486")},
                {QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=60000")});
    FarEnd silent(kamailio, QStringLiteral("5550103"), {},
                  {QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=60000")});
    for (const FarEnd *far : {&answering, &busy, &silent})
        ASSERT_TRUE(far->waitForText(QStringLiteral("registration REGISTERED"))) << far->output();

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
            waitFor([] { return false; }, 50);
            harness.clock->advance(stepMs);
        }
        return done();
    };

    dialer->add(PowerDialerStartEvent{&adapter});
    // Row 1 answers and hangs up: ok, then the one-second countdown.
    ASSERT_TRUE(answering.waitForText(QStringLiteral("CONFIRMED"))) << answering.output();
    ASSERT_TRUE(waitFor([&] { return acks().size() == 1; }, 15000)) << answering.output();
    // Row 2 after the countdown: busy, acknowledged as fail; 1.5 s later row 3.
    ASSERT_TRUE(runUntil([&] { return acks().size() == 2; }, 250, 400)) << busy.output();
    ASSERT_TRUE(runUntil([&] { return silent.waitForText(QStringLiteral("incoming"), 10); }, 250, 400))
        << silent.output();
    // Row 3 rings unanswered until the dialing duration cuts it.
    ASSERT_TRUE(runUntil([&] { return acks().size() == 3; }, 1000, 120)) << silent.output();
    ASSERT_TRUE(runUntil([&] { return voip->state().calls->isEmpty() && dialer->isLoaded(); }, 500, 40));
    runUntil([] { return false; }, 1000, 5);

    EXPECT_EQ(acks(), (QStringList{"701/ok", "702/fail", "703/fail"}));
    const auto *idle = std::get_if<PowerDialerLoadedState>(&dialer->state());
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle->isStarted);
    EXPECT_FALSE(idle->campaignsHasNumbersForPowerDialer);

    waitOrThrow(voip->close());
    waitOrThrow(dialer->close());
    waitFor([] { return false; }, 300);
}
