// SIP message parser and serialiser throughput, and (with --register) the time
// from start to REGISTER 200 through a local Kamailio, in loopback round trips.
//   bench_sip_parser [--benchmark_...]            parser figures
//   bench_sip_parser --register                    also the registration figure
//   taskset -c 2 bench_sip_parser --benchmark_filter=ParseInvite   one pinned core
// Goal: at least 200,000 INVITEs of 1.4 KB parsed a second on one pinned core.

#include "sip/sip_message.h"
#include "sip/sip_stream_framer.h"
#include "sip/sip_user_agent.h"
#include "sip/static_media_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <sched.h>
#include <string>

using namespace telvana::sip;

namespace
{

// The three benchmarks share this text: one parses it, one serialises the message parsed from it,
// one feeds copies of it to the stream framer in pieces. Changing a header here therefore shifts
// all the parser figures. The registration figure does not use it: after the benchmarks, a real
// agent registers repeatedly through a proxy started for the purpose.
const QByteArray kInvite
    = "INVITE sip:bob@sip.example.com:5071;transport=ws SIP/2.0\r\n"
      "Via: SIP/2.0/WSS 127.0.0.1:5071;branch=z9hG4bK7f2a.8e91c5a4000000000000000000000000.0\r\n"
      "Via: SIP/2.0/WSS a1b2c3d4e5f6.invalid;rport=53312;received=127.0.0.1;branch=z9hG4bKqwertyuiopasdfgh\r\n"
      "Record-Route: <sip:127.0.0.1:5071;transport=ws;r2=on;lr>\r\n"
      "Record-Route: <sip:127.0.0.1:5072;transport=tcp;r2=on;lr>\r\n"
      "Max-Forwards: 69\r\n"
      "From: \"Alice Example\" <sip:alice@sip.example.com:5071>;tag=5k3j2h1g0f\r\n"
      "To: <sip:bob@sip.example.com:5071>\r\n"
      "Call-ID: 9d8c7b6a5f4e3d2c1b0a99\r\n"
      "CSeq: 4711 INVITE\r\n"
      "Contact: <sip:alice@sip.example.com:5071;transport=ws;alias=127.0.0.1~53312~6>\r\n"
      "Allow: INVITE,ACK,CANCEL,BYE,REFER,NOTIFY,OPTIONS,INFO,MESSAGE\r\n"
      "Supported: replaces\r\n"
      "User-Agent: Telvana 1.0.0\r\n"
      "X-Uniqueid: 1700000000.4242\r\n"
      "Proxy-Authorization: Digest username=\"alice\", realm=\"sip.example.com\", nonce=\"ZXhhbXBsZW5vbmNl\", "
      "uri=\"sip:bob@sip.example.com:5071\", response=\"0123456789abcdef0123456789abcdef\", algorithm=MD5, qop=auth, "
      "nc=00000001, cnonce=\"abcdef0123456789\"\r\n"
      "Content-Type: application/sdp\r\n"
      "Content-Length: 389\r\n\r\n"
      "v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0\r\n"
      "a=msid-semantic: WMS\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111 101\r\nc=IN IP4 0.0.0.0\r\n"
      "a=rtcp:9 IN IP4 0.0.0.0\r\na=ice-ufrag:abcd\r\na=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
      "a=fingerprint:sha-256 00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF\r\na=setup:actpass\r\n"
      "a=mid:0\r\na=sendrecv\r\na=rtcp-mux\r\na=rtpmap:111 opus/48000/2\r\na=rtpmap:101 telephone-event/48000\r\n";

void BM_ParseInvite(benchmark::State &state)
{
    for (auto _ : state) {
        auto message = SipMessage::parse(kInvite);
        // Makes the compiler treat the result as used; otherwise it could drop work whose outcome
        // nobody reads.
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kInvite.size());
    // Yields the items per second to hold against the goal of 200,000.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseInvite);

void BM_SerialiseInvite(benchmark::State &state)
{
    // Parsed once, outside the timed loop, so only serialize() is measured. The result is
    // dereferenced unchecked: kInvite must stay parseable.
    const SipMessage message = *SipMessage::parse(kInvite);
    for (auto _ : state) {
        QByteArray wire = message.serialize();
        benchmark::DoNotOptimize(wire);
    }
    // Counted by the length of the source text, not of the text produced, which puts the rate on
    // the same base as BM_ParseInvite.
    state.SetBytesProcessed(int64_t(state.iterations()) * kInvite.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerialiseInvite);

void BM_FrameTcpStream(benchmark::State &state)
{
    QByteArray stream;
    for (int i = 0; i < 16; ++i)
        stream += kInvite;
    for (auto _ : state) {
        // A new framer for each pass, so no buffered bytes carry over from the last one; its
        // construction is part of the time.
        SipStreamFramer framer;
        // The pieces ignore message boundaries, so a message can be split between two feeds. The
        // last piece is whatever remains, hence the qMin: sliced() must not reach past the end.
        for (qsizetype at = 0; at < stream.size(); at += 1400)
            framer.feed(QByteArrayView(stream).sliced(at, qMin<qsizetype>(1400, stream.size() - at)));
        auto messages = framer.takeMessages();
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * 16);
}
BENCHMARK(BM_FrameTcpStream);

// Polls done() while running this thread's event loop, which the agent needs to make progress. The
// condition is tested before the deadline, so one that already holds gives true even with ms at 0.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Returns once no events are pending, 5 ms being only the upper limit. The loop spins
        // instead of sleeping, so a change is noticed with little delay.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Time from start() to REGISTERED over WSS through a Kamailio started here.
int registerFigure()
{
    QTemporaryDir dir;
    const QString ctl = QStringLiteral(TELVANA_SOURCE_DIR "/tests/sip/kamailio/kamailio_ctl.sh");
    if (QProcess::execute(QStringLiteral("bash"), { ctl, QStringLiteral("start"), dir.path() }) != 0) {
        fprintf(stderr, "could not start Kamailio\n");
        return 1;
    }
    QFile ca(dir.path() + QStringLiteral("/cert.pem"));
    ca.open(QIODevice::ReadOnly);
    const QList<QSslCertificate> cas = QSslCertificate::fromData(ca.readAll(), QSsl::Pem);
    QList<double> totals, rtts, rounds;
    for (int run = 0; run < 20; ++run) {
        // New objects for each run, so each pays for the whole connection set-up. The agent holds
        // a pointer to the factory, which is declared first and so destroyed last.
        StaticMediaSessionFactory media;
        SipUserAgent ua(&media);
        UaSettings s;
        s.webSocketUrl = QStringLiteral("wss://localhost:5071");
        s.uri = QStringLiteral("sip:alice@localhost:5071");
        s.contactUri = s.uri + QStringLiteral(";transport=ws");
        s.password = QStringLiteral("alicepw");
        s.extraCaCertificates = cas;
        QElapsedTimer clock;
        qint64 lastRegisterSent = 0;
        qint64 finalReceived = 0;
        int registers = 0;
        QObject::connect(&ua, &SipUserAgent::wireMessage, [&](bool outgoing, const QByteArray &m) {
            if (outgoing && m.startsWith("REGISTER")) {
                // Overwritten by each REGISTER, so after a 401 and a second attempt it holds the
                // time of the last one, and the round trip covers that last exchange alone.
                lastRegisterSent = clock.nsecsElapsed();
                ++registers;
            } else if (!outgoing && m.startsWith("SIP/2.0 200") && m.contains(" REGISTER\r\n")) {
                // A response's status line does not name the method; the match on " REGISTER" at a
                // line end finds it in CSeq.
                finalReceived = clock.nsecsElapsed();
            }
        });
        // Must run before start(), because the wireMessage handler reads this clock.
        clock.start();
        ua.start(s);
        if (!waitFor([&] { return ua.isRegistered(); }, 10000)) {
            fprintf(stderr, "registration failed\n");
            // Leaves the loop without returning, so the script still stops Kamailio and the
            // medians cover the runs completed.
            break;
        }
        // Both times are taken before stop(), since a later REGISTER would overwrite the stamps.
        const double total = clock.nsecsElapsed() / 1e6;
        const double rtt = (finalReceived - lastRegisterSent) / 1e6;
        totals.append(total);
        rtts.append(rtt);
        // The whole start expressed in round trips of the same run: 12 ms in total with a 2 ms
        // exchange is 6. The median is taken over these ratios, so it need not equal the ratio of
        // the other two medians.
        rounds.append(total / rtt);
        Q_UNUSED(registers)
        ua.stop();
        waitFor([&] { return !ua.isStarted(); }, 3000);
    }
    QProcess::execute(QStringLiteral("bash"), { ctl, QStringLiteral("stop"), dir.path() });
    // Sorts its own copy. With an even count it takes the upper of the middle two: index 10 of 20
    // values. An empty list gives 0 instead of an invalid index.
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v[v.size() / 2];
    };
    printf("register over WSS through Kamailio (20 runs, median): start->REGISTERED %.2f ms, "
           "REGISTER->200 round trip %.2f ms, = %.1f round trips "
           "(TCP+TLS+WebSocket handshakes, REGISTER/401, REGISTER/200)\n",
        median(totals), median(rtts), median(rounds));
    return 0;
}

} // namespace

// Parser figures differ from one processor to the next: the report names the
// one they were taken on, and the core the run is pinned to, if any.
std::string cpuModel()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : cpuinfo.readAll().split('\n')) {
            // The first match is enough, as the file repeats the line for each logical processor.
            // The name is what follows the colon, trimmed.
            if (line.startsWith("model name"))
                return line.mid(line.indexOf(':') + 1).trimmed().toStdString();
        }
    }
    return "unknown";
}

std::string pinning()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process id 0 means the caller, so a mask set by taskset shows up here.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return "unknown";
    std::string cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cores += (cores.empty() ? "" : ",") + std::to_string(cpu);
    }
    // A mask with only CPU 2 gives "core 2"; CPUs 0 to 3 give "not pinned (cores 0,1,2,3)".
    return CPU_COUNT(&set) == 1 ? "core " + cores : "not pinned (cores " + cores + ")";
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Context has to be added before the benchmarks run, as the report prints it at the top.
    benchmark::AddCustomContext("cpu_model", cpuModel());
    benchmark::AddCustomContext("pinned", pinning());
    bool withRegister = false;
    // Everything but --register, including the program name in argv[0], which Initialize() expects
    // first.
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--register")
            withRegister = true;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs last, so Kamailio is not competing for the processor during the parser figures. Its
    // result becomes the exit code: 1 when Kamailio could not be started.
    return withRegister ? registerFigure() : 0;
}
