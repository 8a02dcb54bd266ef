/*
 * Runs a SIP user agent inside the test process against a server on localhost, and a command-line
 * tool in a child process as the other party. TestUa collects call and registration events in its
 * Recorder and raw messages in its wire log, while FarEnd collects the tool's output as lines.
 * Readers such as last(), sent() and capture() search just what has been collected so far. Tests
 * therefore wait through waitUntil(), which keeps Qt events flowing, before they query.
 */
#include "sip_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

namespace telvana::sip::test
{

UaSettings productSettings(const QString &user, const QString &password)
{
    const QString server = QStringLiteral("localhost");
    UaSettings s;
    s.transport = TransportKind::WebSocket;
    s.webSocketUrl = QStringLiteral("wss://%1:5071").arg(server);
    s.uri = QStringLiteral("sip:%1@%2:5071").arg(user, server);
    s.contactUri = s.uri + QStringLiteral(";transport=ws");
    s.registerEnabled = true;
    s.registerExpires = 600;
    s.registerExtraContactUriParams
        = { { QStringLiteral("transport"), QStringLiteral("ws") }, { QStringLiteral("port"), QStringLiteral("5071") } };
    s.authorizationUser = user;
    s.displayName = user;
    s.password = password;
    s.userAgent = QStringLiteral("Telvana test");
    s.connectionRecoveryMinInterval = 5;
    s.connectionRecoveryMaxInterval = 5;
    s.iceServers = { IceServer { { QStringLiteral("stun:127.0.0.1:3478") }, {}, {} } };
    // If the certificate file cannot be opened, the settings are returned without it and nothing
    // is reported here.
    QFile ca(QStringLiteral(SIP_KAMAILIO_RUN "/cert.pem"));
    if (ca.open(QIODevice::ReadOnly))
        s.extraCaCertificates = QSslCertificate::fromData(ca.readAll(), QSsl::Pem);
    return s;
}

bool waitUntil(const std::function<bool()> &predicate, int ms)
{
    return QTest::qWaitFor(predicate, ms);
}

QList<CallStateKind> Recorder::statesOf(const SipCallPtr &call) const
{
    QList<CallStateKind> out;
    for (const Entry &e : calls)
        if (e.call == call)
            out.append(e.state.state);
    return out;
}

// Overwrites the result on each match, so the newest state of that kind wins; an empty optional
// means the call never reported it, which has() relies on.
std::optional<CallState> Recorder::last(const SipCallPtr &call, CallStateKind kind) const
{
    std::optional<CallState> out;
    for (const Entry &e : calls)
        if (e.call == call && e.state.state == kind)
            out = e.state;
    return out;
}

int Recorder::count(RegistrationStateKind kind) const
{
    int n = 0;
    for (const auto &r : registrations)
        n += r.state == kind;
    return n;
}

SipCallPtr Recorder::firstIncoming() const
{
    for (const Entry &e : calls)
        if (e.call->direction() == CallDirection::INCOMING)
            return e.call;
    return nullptr;
}

QList<SipCallPtr> Recorder::callsSeen() const
{
    QList<SipCallPtr> out;
    for (const Entry &e : calls)
        if (!out.contains(e.call))
            out.append(e.call);
    return out;
}

// media is declared before ua in the class, so it already exists when its address is passed and
// outlives ua on destruction.
TestUa::TestUa(const UaSettings &s)
    : ua(&media)
    , settings(s)
{
    ua.addListener(&recorder);
    QObject::connect(&ua, &SipUserAgent::wireMessage, [this](bool outgoing, const QByteArray &message) {
        wire.append({ outgoing, message });
    });
}

TestUa::~TestUa()
{
    // The listener goes first, so nothing reported during shutdown reaches the recorder. After
    // stop(), events are processed for up to 3 seconds until isStarted() turns false.
    ua.removeListener(&recorder);
    if (ua.isStarted()) {
        ua.stop();
        waitUntil([this] { return !ua.isStarted(); }, 3000);
    }
}

bool TestUa::startAndRegister(int ms)
{
    ua.start(settings);
    return waitUntil([this] { return ua.isRegistered(); }, ms);
}

QList<QByteArray> TestUa::sent(const QByteArray &startsWith) const
{
    QList<QByteArray> out;
    for (const auto &[outgoing, message] : wire)
        if (outgoing && message.startsWith(startsWith))
            out.append(message);
    return out;
}

QList<QByteArray> TestUa::received(const QByteArray &startsWith) const
{
    QList<QByteArray> out;
    for (const auto &[outgoing, message] : wire)
        if (!outgoing && message.startsWith(startsWith))
            out.append(message);
    return out;
}

FarEnd::FarEnd(const QString &user, const QStringList &arguments)
{
    // The password is derived from the user name: "alice" logs in with "alicepw".
    QStringList args { QStringLiteral("--server"), QStringLiteral("tcp://127.0.0.1:5072"), QStringLiteral("--user"),
        user, QStringLiteral("--password"), user + QStringLiteral("pw"), QStringLiteral("--domain"),
        QStringLiteral("localhost"), QStringLiteral("--step-timeout"), QStringLiteral("20000") };
    args += arguments;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Connected before start() so that the first output already has a reader.
    QObject::connect(&m_process, &QProcess::readyRead, [this] { readLines(); });
    m_process.start(QStringLiteral(TELVANA_SIP_TOOL), args);
    m_process.waitForStarted(5000);
}

FarEnd::~FarEnd()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Asks the process to end first and kills it only after 3 seconds; the last wait lets a
        // killed process finish before QProcess is destroyed.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
}

// A read may stop in the middle of a line, so the rest stays in m_partial: "RE" followed by
// "ADY\nnext" yields the line "READY" and keeps "next". Decoding whole lines also prevents a UTF-8
// character from being split.
void FarEnd::readLines()
{
    m_partial += m_process.readAll();
    qsizetype nl;
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(nl)));
        m_partial.remove(0, nl + 1);
    }
}

bool FarEnd::hasLine(const QString &pattern) const
{
    const QRegularExpression re(pattern);
    for (const QString &line : m_lines)
        if (re.match(line).hasMatch())
            return true;
    return false;
}

// An empty string can mean no matching line, or a first group that is absent or captured nothing.
QString FarEnd::capture(const QString &pattern) const
{
    const QRegularExpression re(pattern);
    for (const QString &line : m_lines)
        if (auto m = re.match(line); m.hasMatch())
            return m.captured(1);
    return {};
}

// Lines already collected count too, so a pattern met earlier returns at once.
bool FarEnd::waitForLine(const QString &pattern, int ms)
{
    return waitUntil([&] { return hasLine(pattern); }, ms);
}

bool FarEnd::waitForExit(int ms)
{
    return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, ms);
}

} // namespace telvana::sip::test
