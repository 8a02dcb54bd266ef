// Calls whose configuration starts with a STUN name that does not resolve (the
// built-in list of a realm without a STUN host, or an offline machine): the
// offer and the answer leave at once instead of after the gathering bound.
#include "media/webrtc_media_session_factory.h"
#include "media_test_support.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>
#include <array>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::media;
using telvana::media::test::LevelWatch;
using telvana::media::test::toneOptions;
using State = sip::MediaSession::State;

namespace
{

constexpr double kToneA = 440.0;
constexpr double kToneB = 1000.0;
// Well below the gathering bound (5 s) that an unresolvable name used to cost.
constexpr qint64 kPromptMs = 2500;

sip::PeerConnectionConfig configOf(const QStringList &urls)
{
    sip::PeerConnectionConfig config;
    for (const QString &url : urls)
        config.iceServers.append(sip::IceServer { { url }, {}, {} });
    return config;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A STUN server on loopback: answers Binding requests with the sender's
// address (XOR-MAPPED-ADDRESS and FINGERPRINT) and counts them.
class LoopbackStunServer
{
public:
    LoopbackStunServer()
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] { answer(); });
    }
    quint16 port() const { return m_socket.localPort(); }
    int requests = 0;

private:
    void answer()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram request = m_socket.receiveDatagram();
            const QByteArray in = request.data();
            if (in.size() < 20 || qFromBigEndian<quint16>(in.constData()) != 0x0001)
                continue;
            ++requests;
            QByteArray out(20, '\0');
            qToBigEndian<quint16>(0x0101, out.data());
            out.replace(4, 16, in.mid(4, 16)); // magic cookie and transaction id
            std::array<char, 12> mapped {};
            qToBigEndian<quint16>(0x0020, mapped.data());
            qToBigEndian<quint16>(8, mapped.data() + 2);
            mapped[5] = 0x01;
            qToBigEndian<quint16>(quint16(request.senderPort() ^ 0x2112), mapped.data() + 6);
            qToBigEndian<quint32>(request.senderAddress().toIPv4Address() ^ 0x2112A442u, mapped.data() + 8);
            out.append(mapped.data(), int(mapped.size()));
            qToBigEndian<quint16>(quint16(out.size() - 20 + 8), out.data() + 2);
            std::array<char, 8> fingerprint {};
            qToBigEndian<quint16>(0x8028, fingerprint.data());
            qToBigEndian<quint16>(4, fingerprint.data() + 2);
            qToBigEndian<quint32>(crc32(out) ^ 0x5354554Eu, fingerprint.data() + 4);
            out.append(fingerprint.data(), int(fingerprint.size()));
            m_socket.writeDatagram(out, request.senderAddress(), request.senderPort());
        }
    }
    QUdpSocket m_socket;
};

// A (plain session) offers, B (made by `factory` with `config`) answers; the
// time B's answer took, or -1 when it failed.
qint64 answerTime(WebRtcMediaSessionFactory &factory, const sip::PeerConnectionConfig &config, bool checkAudio)
{
    WebRtcMediaSession a { sip::PeerConnectionConfig {}, toneOptions(kToneA) };
    std::unique_ptr<sip::MediaSession> b { factory.createSession(config, true, nullptr) };
    LevelWatch atA;
    atA.attach(&a);
    QSignalSpy offers(&a, &sip::MediaSession::localDescriptionReady);
    QSignalSpy answers(b.get(), &sip::MediaSession::localDescriptionReady);
    QSignalSpy failures(b.get(), &sip::MediaSession::failed);
    a.createOffer(sip::MediaDirection::SendRecv);
    if (!QTest::qWaitFor([&] { return !offers.isEmpty(); }, 10000))
        return -1;
    QElapsedTimer held;
    held.start();
    b->createAnswer(offers.first().first().toByteArray(), sip::MediaDirection::SendRecv);
    if (!QTest::qWaitFor([&] { return !answers.isEmpty() || !failures.isEmpty(); }, 15000) || answers.isEmpty())
        return -1;
    const qint64 elapsed = held.elapsed();
    if (checkAudio) {
        a.setRemoteAnswer(answers.first().first().toByteArray());
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return a.state() == State::Connected && b->state() == State::Connected; }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return atA.heardSince(0, kToneB); }, 8000));
    }
    return elapsed;
}

} // namespace

TEST(WebRtcStun, AnAnswerWithAnUnresolvableFirstStunNameLeavesPromptly)
{
    // As the built-in list of a realm without a STUN host on a machine
    // without a way out: no name resolves.
    const sip::PeerConnectionConfig config = configOf(
        { QStringLiteral("stun:stun.telvana.invalid:3478"), QStringLiteral("stun:stun1.telvana.invalid:19302") });
    WebRtcMediaSessionFactory factory(toneOptions(kToneB));
    StunResolver &resolver = factory.stunResolver();
    QSignalSpy looked(&resolver, &StunResolver::lookedUp);

    // The user agent starts: its ICE servers are looked up; a call at once
    // finds the lookups still under way and does not wait for them.
    factory.iceServersKnown(config);
    ASSERT_TRUE(resolver.isLookingUp(QStringLiteral("stun.telvana.invalid")));
    const qint64 whilePending = answerTime(factory, config, true);
    EXPECT_GE(whilePending, 0);
    EXPECT_LT(whilePending, kPromptMs);

    // Later calls know that the names fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked.count() >= 2; }, 30000));
    EXPECT_EQ(resolver.lookup(QStringLiteral("stun.telvana.invalid")).state, StunHostLookup::State::Failed);
    const qint64 afterFailure = answerTime(factory, config, false);
    EXPECT_GE(afterFailure, 0);
    EXPECT_LT(afterFailure, kPromptMs);
}

TEST(WebRtcStun, TheIceAgentAsksTheFirstStunServerThatResolved)
{
    LoopbackStunServer stun;
    const sip::PeerConnectionConfig config = configOf({ QStringLiteral("stun:stun.telvana.invalid:%1").arg(stun.port()),
        QStringLiteral("stun:localhost:%1").arg(stun.port()) });
    WebRtcMediaSessionFactory factory(toneOptions(kToneB));
    QSignalSpy looked(&factory.stunResolver(), &StunResolver::lookedUp);
    factory.iceServersKnown(config);
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked.count() >= 2; }, 30000));

    const qint64 elapsed = answerTime(factory, config, true);
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, kPromptMs);
    EXPECT_GT(stun.requests, 0) << "the agent never asked localhost's STUN server";
}
