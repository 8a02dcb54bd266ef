#pragma once

// The private Kamailio of the call engine's integration tests and telvana-sip
// far ends over TCP that send a tone and print what they hear.

#include "sip/sip_user_agent.h"
#include "sip/websocket_sip_transport.h"
#include "voip_test_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <cmath>
#include <functional>
#include <optional>

namespace telvana::test
{

struct Kamailio {
    int sipp = 0;
    int wss = 0;
    int tcp = 0;
    QString run;
    QList<QSslCertificate> ca;

    static std::optional<Kamailio> load()
    {
        Kamailio k;
        k.run = qEnvironmentVariable("VOIP_KAMAILIO_RUN");
        QFile ports(k.run + QStringLiteral("/ports"));
        if (k.run.isEmpty() || !ports.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QStringList parts = QString::fromLatin1(ports.readAll()).simplified().split(u' ');
        if (parts.size() < 2)
            return std::nullopt;
        k.wss = parts[0].toInt();
        k.tcp = parts[1].toInt();
        k.sipp = parts.value(2).toInt();
        QFile cert(k.run + QStringLiteral("/cert.pem"));
        if (cert.open(QIODevice::ReadOnly))
            k.ca = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);
        return k;
    }
};

// Our SIP user agents, reaching the private Kamailio over its secure WebSocket;
// `made` is told of each one the factory makes.
inline SIPUARepository::UserAgentFactory kamailioUserAgents(
    const Kamailio &k, sip::MediaSessionFactory *media, std::function<void(sip::SipUserAgent *)> made = {})
{
    return [k, media, made = std::move(made)] {
        auto ua = std::make_unique<sip::SipUserAgent>(media);
        ua->setTransportFactory([k](const sip::UaSettings &settings, QObject *parent) {
            sip::UaSettings local = settings;
            local.webSocketUrl = QStringLiteral("wss://localhost:%1").arg(k.wss);
            local.extraCaCertificates = k.ca;
            return new sip::WebSocketSipTransport(local, parent);
        });
        if (made)
            made(ua.get());
        return ua;
    };
}

// A SIP account of the private Kamailio (its password is the name with "pw").
inline SipUaUserData kamailioAccount(const QString &user = QStringLiteral("alice"))
{
    return SipUaUserData { user, user + QStringLiteral("pw"), QStringLiteral("localhost"), user, std::nullopt,
        std::nullopt, std::nullopt };
}

// Waits for a call of the state object's call map that `match` accepts; null
// when none came in time.
inline ExtendedCallPtr waitForCall(
    const VoIPBloc &bloc, const std::function<bool(const ExtendedCall &)> &match, int ms = 15000)
{
    ExtendedCallPtr found;
    waitFor(
        [&] {
            for (const auto &[id, call] : *bloc.state().calls)
                if (match(*call)) {
                    found = call;
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

// How a far end is started: the tone it sends (none: signalling only, no
// media) and how long each of its steps may wait.
struct FarEndSetup {
    std::optional<double> toneHz;
    int stepTimeoutMs = 30000;
};

// telvana-sip as the far end over TCP, with a tone and printed media reports
// (or signalling only).
class FarEnd
{
public:
    FarEnd(const Kamailio &k, const QString &user, double toneHz, const QStringList &options, const QStringList &steps)
        : FarEnd(k, user, FarEndSetup { toneHz }, options, steps)
    {
    }
    FarEnd(const Kamailio &k, const QString &user, const FarEndSetup &setup, const QStringList &options,
        const QStringList &steps)
    {
        QStringList args { QStringLiteral("--server"), QStringLiteral("tcp://127.0.0.1:%1").arg(k.tcp),
            QStringLiteral("--user"), user, QStringLiteral("--password"), user + QStringLiteral("pw"),
            QStringLiteral("--domain"), QStringLiteral("localhost"), QStringLiteral("--media-address"),
            QStringLiteral("127.0.0.1") };
        if (setup.toneHz)
            args << QStringLiteral("--tone") << QString::number(*setup.toneHz);
        args << QStringLiteral("--step-timeout") << QString::number(setup.stepTimeoutMs);
        args << options << steps;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { readLines(); });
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
    bool waitForLine(const QString &pattern, int ms = 15000) const
    {
        const QRegularExpression re(pattern);
        return waitFor([&] { return indexOf(re) >= 0; }, ms);
    }
    // Waits for `text` anywhere in the output, also in a line not ended yet.
    bool waitForText(const QString &text, int ms = 15000) const
    {
        return waitFor([&] { return output().contains(text) || QString::fromUtf8(m_partial).contains(text); }, ms);
    }
    int indexOf(const QRegularExpression &re, int from = 0) const
    {
        for (int i = from; i < m_lines.size(); ++i)
            if (re.match(m_lines[i]).hasMatch())
                return i;
        return -1;
    }
    // Media level lines from `from` on with the tone loud at `hz`.
    int loudLines(double hz, int from = 0) const
    {
        static const QRegularExpression re(QStringLiteral("^media level (-?[\\d.]+) dB (\\d+) Hz"));
        int n = 0;
        for (int i = from; i < m_lines.size(); ++i) {
            const auto m = re.match(m_lines[i]);
            if (m.hasMatch() && m.captured(1).toDouble() > -35.0 && std::abs(m.captured(2).toDouble() - hz) <= 25.0)
                ++n;
        }
        return n;
    }
    QString digits() const
    {
        QString out;
        for (const QString &line : m_lines)
            if (line.startsWith(QStringLiteral("media dtmf ")))
                out += line.section(u' ', -1);
        return out;
    }
    int lineCount() const { return m_lines.size(); }
    QString output() const { return m_lines.join(u'\n'); }

private:
    void readLines()
    {
        m_partial += m_process.readAll();
        for (;;) {
            const qsizetype nl = m_partial.indexOf('\n');
            if (nl < 0)
                break;
            m_lines.append(QString::fromUtf8(m_partial.left(nl)).trimmed());
            m_partial.remove(0, nl + 1);
        }
    }

    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
};

} // namespace telvana::test
