// CPU time and memory that a flood of incoming INVITEs (each a new call, never
// answered) costs the user agent, fed through a transport that keeps nothing.
//   bench_sip_invite_flood [count]          default 20000

#include "sip/sip_user_agent.h"
#include "sip/static_media_session.h"

#include <QCoreApplication>
#include <cstdio>
#include <sys/resource.h>

using namespace telvana::sip;

namespace
{

// Feeds a SipUserAgent ready-made INVITEs inside one process and measures what they cost it.
// main() builds every message first, lets the agent create its transport through a factory, then
// injects the messages one by one and runs the event loop after each. The transport counts the
// bytes handed to it and drops them, so no socket or TLS work enters the figures and the agent
// gets no replies.
class NullTransport : public SipTransport
{
public:
    using SipTransport::SipTransport;
    void open() override
    {
        // Set before the signal, so a slot that checks isConnected() while handling connected()
        // already sees true.
        m_connected = true;
        Q_EMIT connected();
    }
    void close() override
    {
        m_connected = false;
        Q_EMIT disconnected(true, closeByLocalReason);
    }
    bool isConnected() const override { return m_connected; }
    bool send(const QByteArray &message) override
    {
        bytesSent += message.size();
        return true;
    }
    QByteArray viaTransport() const override { return "WSS"; }
    QByteArray viaSentBy() const override { return "bench.invalid"; }
    QByteArray contactTransport() const override { return "ws"; }
    QByteArray localHostPort() const override { return "bench.invalid"; }
    void inject(const QByteArray &message) { Q_EMIT messageReceived(message); }
    qint64 bytesSent = 0;

private:
    bool m_connected = false;
};

// The number goes into the branch, the From tag and the Call-ID, so no INVITE passes for a
// retransmission of another: 7 gives "z9hG4bKflood7", "f7" and "flood-7". To has no tag, which
// makes each a request outside any dialog.
QByteArray invite(int n)
{
    const QByteArray id = QByteArray::number(n);
    const QByteArray sdp = "v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 RTP/AVP 0\r\na=sendrecv\r\n";
    return "INVITE sip:alice@sip.example:5071;transport=ws SIP/2.0\r\n"
           "Via: SIP/2.0/WSS 10.0.0.1:5071;branch=z9hG4bKflood"
        + id
        + "\r\n"
          "Max-Forwards: 69\r\nFrom: <sip:caller"
        + id + "@sip.example>;tag=f" + id
        + "\r\n"
          "To: <sip:alice@sip.example>\r\nCall-ID: flood-"
        + id
        + "\r\nCSeq: 1 INVITE\r\n"
          "Contact: <sip:caller@10.0.0.1:5071;transport=ws>\r\n"
          "Content-Type: application/sdp\r\nContent-Length: "
        + QByteArray::number(sdp.size()) + "\r\n\r\n" + sdp;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // User and kernel time together; 1.6 s and 0.7 s give 1 + 0 + 1300000 / 1e6 = 2.3.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long maxRssKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // A high-water mark in KiB on Linux: it never falls, so a later reading is at least as large
    // as an earlier one.
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    // Built before the first readings, so making the messages adds nothing to the CPU figure and
    // their memory is already in the "before" one.
    QList<QByteArray> invites;
    invites.reserve(count);
    for (int i = 0; i < count; ++i)
        invites.append(invite(i));
    StaticMediaSessionFactory media;
    SipUserAgent ua(&media);
    NullTransport *transport = nullptr;
    // Keeps a pointer to the transport that is handed to the agent. The loop below dereferences
    // it, so the factory must have run by the time start() returns.
    ua.setTransportFactory([&](const UaSettings &, QObject *parent) { return transport = new NullTransport(parent); });
    UaSettings settings;
    settings.webSocketUrl = QStringLiteral("wss://sip.example:5071");
    settings.uri = QStringLiteral("sip:alice@sip.example:5071");
    // Nothing could answer a REGISTER here, as send() drops it.
    settings.registerEnabled = false;
    ua.start(settings);
    const long rssBefore = maxRssKiB();
    const double cpuBefore = cpuSeconds();
    for (const QByteArray &message : std::as_const(invites)) {
        transport->inject(message);
        // Runs what the agent has queued for the event loop, so that work is timed too.
        QCoreApplication::processEvents();
    }
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf(
        "%d INVITEs: %.2f s CPU, peak RSS %.1f MiB (%.1f MiB before the flood), %lld calls held, %.1f MiB sent\n",
        count, cpu, maxRssKiB() / 1024.0, rssBefore / 1024.0, static_cast<long long>(ua.calls().size()),
        transport->bytesSent / 1048576.0);
    return 0;
}
