// Telephone events (RFC 4733) between two engines: every key press arrives,
// in order, whether the keys come one by one or faster than the tones last,
// also when the capture device's clock hardly moves (the PulseAudio sine
// source of the end-to-end set-up delivers its audio in rare bursts).

#include "media_test_support.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::media;
using telvana::media::test::LevelWatch;
using telvana::media::test::negotiate;
using telvana::media::test::toneOptions;
using State = sip::MediaSession::State;

namespace
{

constexpr double kToneA = 440.0;
constexpr double kToneB = 1000.0;

// Collects the digits a session receives.
struct Digits {
    QStringList received;
    void attach(WebRtcMediaSession *session)
    {
        QObject::connect(
            session, &WebRtcMediaSession::dtmfReceived, session, [this](const QString &digit) { received << digit; });
    }
    QString text() const { return received.join(QString()); }
};

bool connectBoth(WebRtcMediaSession &a, WebRtcMediaSession &b)
{
    return negotiate(a, b)
        && QTest::qWaitFor([&] { return a.state() == State::Connected && b.state() == State::Connected; }, 15000);
}

// Presses the keys one at a time, each once the far end reported the one
// before (as a person does on the dial pad); false when a key is not heard
// within `perKeyMs`.
bool pressOneByOne(WebRtcMediaSession &from, Digits &at, const QString &keys, int perKeyMs, QString *why)
{
    for (int i = 0; i < keys.size(); ++i) {
        const int before = int(at.received.size());
        if (!from.sendDtmf(keys.mid(i, 1))) {
            *why = QStringLiteral("key %1 refused").arg(keys[i]);
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        if (!QTest::qWaitFor([&] { return at.received.size() > before; }, perKeyMs)) {
            *why = QStringLiteral("key %1 not heard within %2 ms; heard %3").arg(keys[i]).arg(perKeyMs).arg(at.text());
            return false;
        }
        qInfo() << "key" << keys[i] << waited.elapsed() << "ms";
    }
    return true;
}

// A private PulseAudio daemon whose default source is a sine generator.
class SinePulse
{
public:
    SinePulse()
    {
        if (!m_dir.isValid())
            return;
        const QString dir = m_dir.path();
        QDir().mkpath(dir + QStringLiteral("/home"));
        QDir().mkpath(dir + QStringLiteral("/runtime"));
        QFile::setPermissions(
            dir + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir + QStringLiteral("/runtime"));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(QStringLiteral("pulseaudio"),
            { QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                QStringLiteral("--load=module-native-protocol-unix socket=%1/native auth-anonymous=1").arg(dir),
                QStringLiteral("--load=module-null-sink sink_name=dtmf_speaker"),
                QStringLiteral("--load=module-sine-source source_name=dtmf_microphone rate=48000 frequency=%1")
                    .arg(int(kToneA)) });
        if (!m_daemon.waitForStarted(5000))
            return;
        m_server = QStringLiteral("unix:%1/native").arg(dir);
        m_up = QTest::qWaitFor(
                   [&] {
                       if (m_daemon.state() != QProcess::Running)
                           return true;
                       QProcess info;
                       QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
                       client.insert(QStringLiteral("PULSE_SERVER"), m_server);
                       info.setProcessEnvironment(client);
                       info.start(QStringLiteral("pactl"), { QStringLiteral("info") });
                       return info.waitForFinished(2000) && info.exitCode() == 0;
                   },
                   10000)
            && m_daemon.state() == QProcess::Running;
    }
    ~SinePulse()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(2000);
            }
        }
    }
    bool up() const { return m_up; }
    QString server() const { return m_server; }
    QString output() { return QString::fromUtf8(m_daemon.readAll()); }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_server;
    bool m_up = false;
};

bool havePulseAudio()
{
    QProcess probe;
    probe.start(QStringLiteral("pulseaudio"), { QStringLiteral("--version") });
    return probe.waitForFinished(5000) && probe.exitCode() == 0;
}

} // namespace

TEST(WebRtcDtmf, KeysPressedOneByOneArriveInOrder)
{
    WebRtcMediaSession a { sip::PeerConnectionConfig {}, toneOptions(kToneA) };
    WebRtcMediaSession b { sip::PeerConnectionConfig {}, toneOptions(kToneB) };
    ASSERT_TRUE(connectBoth(a, b));
    Digits atB;
    atB.attach(&b);
    QString why;
    EXPECT_TRUE(pressOneByOne(a, atB, QStringLiteral("5#1*09D"), 3000, &why)) << why.toStdString();
    EXPECT_EQ(atB.text(), QStringLiteral("5#1*09D"));
}

TEST(WebRtcDtmf, KeysFasterThanTheTonesAreQueuedNotLost)
{
    WebRtcMediaSession a { sip::PeerConnectionConfig {}, toneOptions(kToneA) };
    WebRtcMediaSession b { sip::PeerConnectionConfig {}, toneOptions(kToneB) };
    ASSERT_TRUE(connectBoth(a, b));
    Digits atB;
    atB.attach(&b);
    // Presses 30 ms apart, each while the one before still sounds, then a
    // string of several tones in one call.
    for (const QChar key : QStringLiteral("123")) {
        ASSERT_TRUE(a.sendDtmf(QString(key)));
        QTest::qWait(30);
    }
    ASSERT_TRUE(a.sendDtmf(QStringLiteral("456#")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return atB.received.size() >= 7; }, 10000)) << atB.text().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(atB.text(), QStringLiteral("123456#")) << "each press once, in order";
}

// The capture of a real device that delivers its audio late and in bursts
// must neither hold the tones back nor swallow them.
TEST(WebRtcDtmf, KeysArriveWhileTheMicrophoneLagsBehind)
{
    if (!havePulseAudio())
        GTEST_SKIP() << "pulseaudio is not installed";
    SinePulse pulse;
    ASSERT_TRUE(pulse.up()) << pulse.output().toStdString();
    qputenv("PULSE_SERVER", pulse.server().toUtf8());

    MediaSessionOptions options;
    options.localAddresses = { QStringLiteral("127.0.0.1") };
    options.inputDevice = QStringLiteral("dtmf_microphone");
    options.outputDevice = QStringLiteral("dtmf_speaker");
    WebRtcMediaSession a { sip::PeerConnectionConfig {}, options };
    WebRtcMediaSession b { sip::PeerConnectionConfig {}, toneOptions(kToneB) };
    LevelWatch atBLevels;
    atBLevels.attach(&b);
    ASSERT_TRUE(connectBoth(a, b));
    ASSERT_TRUE(QTest::qWaitFor([&] { return atBLevels.heardSince(0, kToneA); }, 10000))
        << "B never heard A's microphone";

    Digits atB;
    atB.attach(&b);
    QString why;
    // A key waits at most for the tone before it to end (about 0.45 s: the
    // source's shortest tone and its end packets); it must not fall further
    // behind with each key.
    EXPECT_TRUE(pressOneByOne(a, atB, QStringLiteral("5#1*0"), 1200, &why)) << why.toStdString();
    EXPECT_EQ(atB.text(), QStringLiteral("5#1*0"));
    // The microphone is heard again once the keys are done.
    const qint64 after = atBLevels.now();
    EXPECT_TRUE(QTest::qWaitFor([&] { return atBLevels.heardSince(after + 500, kToneA); }, 8000))
        << "A's microphone not heard after the keys";
    a.close();
    b.close();
    qunsetenv("PULSE_SERVER");
}
