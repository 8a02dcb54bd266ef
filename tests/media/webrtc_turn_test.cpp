#include "media/ice_configuration.h"
#include "media_test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::media;
using telvana::media::test::LevelWatch;
using telvana::media::test::toneOptions;
using State = sip::MediaSession::State;

namespace
{

QString fixtureFile(const char *name)
{
    QFile file(qEnvironmentVariable("TELVANA_TURN_DIR") + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The time-limited credentials of the service: user "<expiry>:<login>",
// password base64(HMAC-SHA1(secret, user)).
sip::PeerConnectionConfig relayConfig(const QString &secret, bool relayOnly)
{
    const QString port = fixtureFile("port");
    const QString user = QString::number(QDateTime::currentSecsSinceEpoch() + 3600) + QStringLiteral(":agent@example");
    const QByteArray password
        = QMessageAuthenticationCode::hash(user.toUtf8(), secret.toUtf8(), QCryptographicHash::Sha1).toBase64();
    sip::PeerConnectionConfig config;
    config.iceServers.append({ { QStringLiteral("stun:127.0.0.1:") + port }, {}, {} });
    config.iceServers.append({ { QStringLiteral("turn:127.0.0.1:") + port + QStringLiteral("?transport=udp") }, user,
        QString::fromLatin1(password) });
    config.relayOnly = relayOnly;
    return config;
}

class WebRtcTurn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (fixtureFile("port").isEmpty()) {
            GTEST_SKIP() << "no TURN server fixture (turnserver not installed)";
        }
    }
};

} // namespace

TEST_F(WebRtcTurn, RelayOnlyCallCarriesAudioThroughTheTurnServer)
{
    // What is checked is the relay, not how fast a starved machine gathers:
    // on a core shared with four busy processes, gathering alone took 3 s.
    MediaSessionOptions relayOptions = toneOptions(440);
    relayOptions.gatheringTimeoutMs = 20000;
    WebRtcMediaSession a { relayConfig(fixtureFile("secret"), true), relayOptions };
    WebRtcMediaSession b { sip::PeerConnectionConfig {}, toneOptions(1000) };
    LevelWatch atA;
    LevelWatch atB;
    atA.attach(&a);
    atB.attach(&b);
    ASSERT_TRUE(test::negotiate(a, b, sip::MediaDirection::SendRecv, sip::MediaDirection::SendRecv, 25000));

    // A offers relay candidates only.
    const QByteArray offer = a.localDescription();
    EXPECT_TRUE(offer.contains("typ relay")) << offer.constData();
    EXPECT_FALSE(offer.contains("typ host")) << offer.constData();

    ASSERT_TRUE(QTest::qWaitFor([&] { return a.state() == State::Connected && b.state() == State::Connected; }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return atA.heardSince(0, 1000) && atB.heardSince(0, 440); }, 8000));
}

TEST_F(WebRtcTurn, WrongTurnPasswordFailsAndIsReported)
{
    WebRtcMediaSession a { relayConfig(QStringLiteral("not-the-secret"), true), toneOptions(440) };
    QSignalSpy failed(&a, &sip::MediaSession::failed);
    QSignalSpy offer(&a, &sip::MediaSession::localDescriptionReady);
    a.createOffer(sip::MediaDirection::SendRecv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty() || !offer.isEmpty(); }, 15000));
    EXPECT_TRUE(offer.isEmpty()) << "an offer without any usable candidate must not be sent";
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.first().first().toString().contains(QStringLiteral("relay")))
        << failed.first().first().toString().toStdString();
    EXPECT_EQ(a.state(), State::Failed);
}

TEST(IceConfiguration, TurnUriCarriesPercentEncodedCredentials)
{
    sip::PeerConnectionConfig config;
    config.iceServers.append({ { QStringLiteral("stun:stun.example.net:3478") }, {}, {} });
    config.iceServers.append(
        { { QStringLiteral("turn:turn.example.net:3478?transport=udp"), QStringLiteral("turns:turn.example.net:5349") },
            QStringLiteral("1700000000:agent@example"), QStringLiteral("p@ss/w:rd") });
    EXPECT_EQ(ice_configuration::stunServerUri(config), QStringLiteral("stun://stun.example.net:3478"));
    EXPECT_EQ(ice_configuration::turnServerUris(config),
        (QStringList {
            QStringLiteral("turn://1700000000%3Aagent%40example:p%40ss%2Fw%3Ard@turn.example.net:3478?transport=udp"),
            QStringLiteral("turns://1700000000%3Aagent%40example:p%40ss%2Fw%3Ard@turn.example.net:5349") }));
    EXPECT_TRUE(ice_configuration::turnServerUri(QStringLiteral("stun:x:1"), QStringLiteral("u"), QStringLiteral("p"))
                    .isEmpty());
}

TEST(IceConfiguration, ReadsThePcConfigOfTheCallOptions)
{
    const QVariantMap pcConfig {
        { QStringLiteral("iceServers"),
            QVariantList { QVariantMap { { QStringLiteral("url"), QStringLiteral("stun:a:3478") } },
                QVariantMap { { QStringLiteral("urls"), QStringList { QStringLiteral("turn:t:3478") } },
                    { QStringLiteral("username"), QStringLiteral("1:u") },
                    { QStringLiteral("credential"), QStringLiteral("c") } } } },
        { QStringLiteral("iceTransportPolicy"), QStringLiteral("relay") }
    };
    const sip::PeerConnectionConfig config = ice_configuration::fromPcConfig(pcConfig);
    ASSERT_EQ(config.iceServers.size(), 2);
    EXPECT_EQ(config.iceServers[0].urls, QStringList { QStringLiteral("stun:a:3478") });
    EXPECT_EQ(config.iceServers[1].username, QStringLiteral("1:u"));
    EXPECT_TRUE(config.relayOnly);
    EXPECT_FALSE(
        ice_configuration::fromPcConfig({ { QStringLiteral("iceTransportPolicy"), QStringLiteral("all") } }).relayOnly);
}
