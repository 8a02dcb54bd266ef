#include "app/app_debug.h"
#include "env_values.h"
#include "repositories/sipua_repository.h"
#include "sip/static_media_session.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

class FakeTransport : public sip::SipTransport
{
public:
    using SipTransport::SipTransport;
    void open() override
    {
        m_connected = true;
        Q_EMIT connected();
    }
    void close() override
    {
        m_connected = false;
        Q_EMIT disconnected(true, sip::closeByLocalReason);
    }
    bool isConnected() const override { return m_connected; }
    bool send(const QByteArray &message) override
    {
        sent.append(message);
        return true;
    }
    QByteArray viaTransport() const override { return "WSS"; }
    QByteArray viaSentBy() const override { return "fake.invalid"; }
    QByteArray contactTransport() const override { return "ws"; }
    QByteArray localHostPort() const override { return "fake.invalid"; }
    QList<QByteArray> sent;

private:
    bool m_connected = false;
};

struct Listener : sip::SipUaListener {
    void callStateChanged(const sip::SipCallPtr &, const sip::CallState &state) override { callStates.append(state); }
    void registrationStateChanged(const sip::RegistrationState &) override { }
    void transportStateChanged(const sip::TransportState &state) override { transports.append(state); }
    QList<sip::TransportState> transports;
    QList<sip::CallState> callStates;
};

struct Fixture {
    Fixture()
    {
        user = SipUaUserData { QStringLiteral("7001"), QStringLiteral("sip-secret"), QStringLiteral("pbx.example.net"),
            QStringLiteral("anna@example.net"), QStringList { QStringLiteral("turn:turn.example.net:3478") },
            1700000000, QStringLiteral("turn-pass") };
        settings = SipUaSettingsData {};
    }
    SIPUARepository make()
    {
        return SIPUARepository([this] { return settings; }, [this] { return user; },
            [this] {
                ++created;
                auto ua = std::make_unique<sip::SipUserAgent>(&media);
                ua->setTransportFactory([this](const sip::UaSettings &, QObject *parent) {
                    transport = new FakeTransport(parent);
                    return transport;
                });
                return ua;
            },
            QStringLiteral("Telvana/1.0.0"), builtIns);
    }
    static QStringList stunUrls(const Json &list)
    {
        QStringList out;
        for (const Json &entry : list) {
            EXPECT_EQ(entry.size(), 1u);
            out.append(QString::fromStdString(entry["url"].get<std::string>()));
        }
        return out;
    }

    QStringList builtIns { QStringLiteral("stun.own.example:3478"), QStringLiteral("s1.pub.example:19302"),
        QStringLiteral("s2.pub.example:19302"), QStringLiteral("s3.pub.example:19302"),
        QStringLiteral("s4.pub.example:19302"), QStringLiteral("s5.pub.example:19302") };
    std::optional<SipUaUserData> user;
    std::optional<SipUaSettingsData> settings;
    sip::StaticMediaSessionFactory media;
    FakeTransport *transport = nullptr;
    int created = 0;
};

} // namespace

TEST(SIPUARepository, StunListPutsTheUsersServerFirstAndListsEachOnce)
{
    Fixture f;
    SIPUARepository repo = f.make();
    QStringList builtIn;
    for (const QString &host : f.builtIns)
        builtIn.append(QStringLiteral("stun:") + host);
    const struct {
        const char *userServer;
        QStringList expected;
    } cases[] = {
        { "", builtIn },
        { "stun.mine.example:3478", QStringList { QStringLiteral("stun:stun.mine.example:3478") } + builtIn },
        { "stun:stun.mine.example:3478", QStringList { QStringLiteral("stun:stun.mine.example:3478") } + builtIn },
        { "s3.pub.example:19302",
            QStringList { QStringLiteral("stun:s3.pub.example:19302") } + (builtIn.mid(0, 3) + builtIn.mid(4)) },
    };
    for (const auto &c : cases) {
        SipUaSettingsData settings;
        settings.userStunServer = QString::fromLatin1(c.userServer);
        EXPECT_EQ(Fixture::stunUrls(repo.stunList(settings)), c.expected) << c.userServer;
    }
    EXPECT_EQ(Fixture::stunUrls(repo.stunList(std::nullopt)), builtIn);
    // The build profile's list; the local one reaches nothing beyond the machine.
    const QStringList profile = SIPUARepository::defaultBuiltInStunServers();
    if (QLatin1String(env_values::profile) == QLatin1String("local")) {
        EXPECT_EQ(profile, QStringList { QStringLiteral("127.0.0.1:3478") });
    } else {
        EXPECT_EQ(profile.size(), 6);
    }
}

TEST(SIPUARepository, TurnConfigAppendsTheTurnEntryAfterTheStunList)
{
    Fixture f;
    SIPUARepository repo = f.make();
    f.settings->useTurn = true;
    f.settings->turnRelayOnly = true;
    auto config = repo.getTurnConfig();
    ASSERT_TRUE(config);
    const Json &pc = (*config)["pcConfig"];
    EXPECT_EQ(pc["iceTransportPolicy"], "relay");
    const Json &servers = pc["iceServers"];
    ASSERT_EQ(servers.size(), 7u);
    EXPECT_EQ(servers[6]["urls"], Json::array({ "turn:turn.example.net:3478" }));
    EXPECT_EQ(servers[6]["username"], "1700000000:anna@example.net");
    EXPECT_EQ(servers[6]["credential"], "turn-pass");
    const sip::PeerConnectionConfig pcConfig = SIPUARepository::pcConfigFromJson(pc);
    EXPECT_TRUE(pcConfig.relayOnly);
    ASSERT_EQ(pcConfig.iceServers.size(), 7);
    EXPECT_EQ(pcConfig.iceServers[6].username, QStringLiteral("1700000000:anna@example.net"));
    EXPECT_EQ(pcConfig.iceServers[0].urls, QStringList { QStringLiteral("stun:stun.own.example:3478") });

    f.settings->turnRelayOnly = false;
    EXPECT_EQ((*repo.getTurnConfig())["pcConfig"]["iceTransportPolicy"], "all");
    // None when TURN is off, the data incomplete, or nobody is signed in.
    f.settings->useTurn = false;
    EXPECT_FALSE(repo.getTurnConfig());
    f.settings->useTurn = true;
    f.user->turnTtl.reset();
    EXPECT_FALSE(repo.getTurnConfig());
    f.user.reset();
    EXPECT_FALSE(repo.getTurnConfig());
    f.user = SipUaUserData {};
    f.settings.reset();
    EXPECT_FALSE(repo.getTurnConfig());
}

TEST(SIPUARepository, BuildsTheUserAgentSettings)
{
    Fixture f;
    SIPUARepository repo = f.make();
    f.settings->debugRegistrationServer = QStringLiteral("debug.example.net");
    appDebug().setDebugMode(DebugLevel::none);
    sip::UaSettings s = repo.buildSetting();
    EXPECT_EQ(s.transport, sip::TransportKind::WebSocket);
    EXPECT_EQ(s.webSocketUrl, QStringLiteral("wss://pbx.example.net:5071"));
    EXPECT_TRUE(s.webSocketExtraHeaders.isEmpty());
    EXPECT_EQ(s.uri, QStringLiteral("sip:7001@pbx.example.net:5071"));
    EXPECT_EQ(s.contactUri, QStringLiteral("sip:7001@pbx.example.net:5071;transport=ws"));
    EXPECT_TRUE(s.registerEnabled);
    EXPECT_EQ(s.registerExpires, 600);
    const QList<QPair<QString, QString>> params { { QStringLiteral("transport"), QStringLiteral("ws") },
        { QStringLiteral("port"), QStringLiteral("5071") } };
    EXPECT_EQ(s.registerExtraContactUriParams, params);
    EXPECT_EQ(s.authorizationUser, QStringLiteral("7001"));
    EXPECT_EQ(s.displayName, QStringLiteral("7001"));
    EXPECT_EQ(s.password, QStringLiteral("sip-secret"));
    EXPECT_EQ(s.userAgent, QStringLiteral("Telvana/1.0.0"));
    EXPECT_EQ(s.connectionRecoveryMinInterval, 5);
    EXPECT_EQ(s.connectionRecoveryMaxInterval, 5);
    ASSERT_EQ(s.iceServers.size(), 6);
    EXPECT_EQ(s.iceServers[0].urls, QStringList { QStringLiteral("stun:stun.own.example:3478") });
    // The debug registration server counts only with a debug level.
    appDebug().setDebugMode(DebugLevel::admin);
    s = repo.buildSetting();
    EXPECT_EQ(s.webSocketUrl, QStringLiteral("wss://debug.example.net:5071"));
    EXPECT_EQ(s.uri, QStringLiteral("sip:7001@debug.example.net:5071"));
    // The user debug level keeps the account's server: the override is the administrators' alone.
    appDebug().setDebugMode(DebugLevel::user);
    s = repo.buildSetting();
    EXPECT_EQ(s.webSocketUrl, QStringLiteral("wss://pbx.example.net:5071"));
    appDebug().setDebugMode(DebugLevel::none);
}

TEST(SIPUARepository, ConnectOnceDisposeAndCallsWithoutUserAgent)
{
    Fixture f;
    SIPUARepository repo = f.make();
    Listener listener;
    try {
        repo.callTo(QStringLiteral("100"), std::nullopt);
        FAIL() << "callTo without a user agent";
    } catch (const SipUaNotConnectedError &error) {
        EXPECT_STREQ(error.what(), "SIPUARepository:getCallOptions: SIPUA must be initialized and connected first");
    }
    EXPECT_THROW(repo.callToSpy(QStringLiteral("1")), SipUaNotConnectedError);
    EXPECT_THROW(repo.getCallOptions(), SipUaNotConnectedError);
    repo.dispose(&listener); // nothing to do
    EXPECT_FALSE(repo.isRegistered());

    repo.connect(&listener);
    repo.connect(&listener);
    EXPECT_EQ(f.created, 1);
    ASSERT_TRUE(repo.userAgent());
    EXPECT_TRUE(repo.userAgent()->isStarted());
    // The REGISTER went out with the stored user's account.
    ASSERT_FALSE(f.transport->sent.isEmpty());
    EXPECT_TRUE(f.transport->sent.first().startsWith("REGISTER sip:pbx.example.net:5071 SIP/2.0"));

    repo.dispose(&listener);
    EXPECT_FALSE(repo.userAgent());
    EXPECT_FALSE(repo.isRegistered());
    EXPECT_THROW(repo.getCallOptions(), SipUaNotConnectedError);
}

TEST(SIPUARepository, AFailedConnectKeepsNothingAndALaterConnectStarts)
{
    Fixture f;
    SIPUARepository repo = f.make();
    Listener listener;
    const auto signedIn = f.user;
    f.user.reset();
    EXPECT_ANY_THROW(repo.connect(&listener));
    EXPECT_FALSE(repo.userAgent());
    f.user = signedIn;
    f.user->registrationServer = QStringLiteral("bad host\r\n");
    EXPECT_THROW(repo.connect(&listener), sip::SipError);
    EXPECT_FALSE(repo.userAgent());
    f.user = signedIn;
    repo.connect(&listener);
    ASSERT_TRUE(repo.userAgent());
    EXPECT_TRUE(repo.userAgent()->isStarted());
}

TEST(SIPUARepository, ListenInCallCarriesTheSpyHeaderAndRefusesLineBreaks)
{
    Fixture f;
    SIPUARepository repo = f.make();
    Listener listener;
    repo.connect(&listener);
    sip::SipCallPtr call = repo.callToSpy(QStringLiteral("1700000000.99"));
    ASSERT_TRUE(call);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QByteArray &m : f.transport->sent)
                if (m.startsWith("INVITE"))
                    return true;
            return false;
        },
        2000));
    QByteArray invite;
    for (const QByteArray &m : f.transport->sent)
        if (m.startsWith("INVITE"))
            invite = m;
    EXPECT_TRUE(invite.startsWith("INVITE sip:spychannel@pbx.example.net:5071 SIP/2.0\r\n"));
    EXPECT_TRUE(invite.contains("\r\nX-spy-unique: 1700000000.99\r\n"));
    EXPECT_THROW(repo.callToSpy(QStringLiteral("1\r\nX-Other: 2")), sip::SipError);
    // A call placed with the TURN configuration takes its ICE servers.
    f.settings->useTurn = true;
    repo.callTo(QStringLiteral("200"), repo.getTurnConfig());
    ASSERT_GE(f.media.configs.size(), 2);
    EXPECT_EQ(f.media.configs.last().iceServers.size(), 7);
    EXPECT_FALSE(f.media.configs.last().relayOnly);
}

TEST(SIPUARepository, DisposeReportsEveryHeldCallEndedToTheListener)
{
    Fixture f;
    SIPUARepository repo = f.make();
    Listener listener;
    repo.connect(&listener);
    const sip::SipCallPtr call = repo.callTo(QStringLiteral("200"), std::nullopt);
    ASSERT_TRUE(call);
    repo.dispose(&listener);
    ASSERT_FALSE(listener.callStates.isEmpty());
    EXPECT_EQ(listener.callStates.last().state, sip::CallStateKind::ENDED);
    ASSERT_TRUE(listener.callStates.last().cause);
    EXPECT_EQ(listener.callStates.last().cause->reason, QStringLiteral("User agent stopped"));
    EXPECT_TRUE(call->isEnded());
}
