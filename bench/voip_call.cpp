// Call figures of the telephony state object on our SIP user agent and media
// engine through a private Kamailio on loopback, with telvana-sip as the far
// end:
// - answer to first audio: from the accept event to the far end's tone heard
//   here, split into answer -> 200 sent (the answer SDP waits for ICE
//   gathering), -> CONFIRMED (ACK), -> media connected (ICE + DTLS), -> the
//   first remote audio out of the jitter buffer (STREAM), -> tone measured (the
//   level meter needs a block of 4096 samples, 85 ms); answered at once or
//   after the call rang for a while (its answer prepared meanwhile), by each
//   way a person answers: the call screen's key and the hotkey (the accept
//   alone), the notification's Accept (the accept without the call screen)
//   and the ringing bar's key (the call made active, then accepted);
// - resident memory after 1 and after 100 sequential calls placed by us, with
//   the heap's own view to tell what calls leave behind from what the
//   allocator keeps: the bytes in use (a growth there is memory still held)
//   and the arenas' size, and the resident memory once the allocator has
//   returned its free pages.
#include "../tests/bloc/voip/voip_test_support.h"
#include "media/webrtc_media_session_factory.h"
#include "sip/sip_call.h"
#include "sip/sip_user_agent.h"
#include "sip/websocket_sip_transport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <benchmark/benchmark.h>
#include <malloc.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

const QString kTool = QStringLiteral(TELVANA_BINARY_DIR "/tools/telvana_sip/telvana-sip");
const QString kKamailio = QStringLiteral(TELVANA_SOURCE_DIR "/tests/bloc/voip/voip_kamailio.sh");

// Bytes the allocator has handed out and not had back, and the size of its
// arenas, over every arena.
double heapInUseMiB()
{
    // Large blocks served by mmap are reported in a separate field of mallinfo2 and do not show in
    // this figure.
    return double(mallinfo2().uordblks) / 1048576.0;
}

double heapArenasMiB()
{
    return double(mallinfo2().arena) / 1048576.0;
}

// Takes the resident size from the kernel's VmRSS line, which is in kB: "VmRSS: 204800 kB" loses
// its six-character label, is cut at the space, and 204800 / 1024 gives 200 MiB. Returns -1 if the
// file cannot be opened or lacks the line.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Holds what one benchmark run needs: the private Kamailio, the local user alice with her bloc and
// media, and the means to launch far ends. The constructor blocks until alice is registered or 15
// s have passed. Callers must check `ready` first, since after a failed server start the bloc is
// null.
struct Rig {
    Rig()
    {
        // The process id keeps the directories of two benchmarks running at the same time apart.
        run = QStringLiteral("%1/telvana-bench-voip-%2").arg(QDir::tempPath()).arg(QCoreApplication::applicationPid());
        if (QProcess::execute(QStringLiteral("bash"), { kKamailio, QStringLiteral("start"), run }) != 0)
            return;
        QFile ports(run + QStringLiteral("/ports"));
        ports.open(QIODevice::ReadOnly);
        // The ports file lists the secure WebSocket port first and the TCP port second; a missing
        // entry reads as 0.
        const QStringList parts = QString::fromLatin1(ports.readAll()).simplified().split(u' ');
        wss = parts.value(0).toInt();
        tcp = parts.value(1).toInt();
        QFile cert(run + QStringLiteral("/cert.pem"));
        cert.open(QIODevice::ReadOnly);
        ca = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);
        media = media::WebRtcMediaSessionFactory::testTone(440.0,
            [this](const media::MediaReport &report) {
                // The far end plays 1000 Hz and the local tone is set to 440 Hz, so the frequency
                // tells them apart. A level above -35 dB at 1010 Hz counts as heard; one at 1030
                // Hz does not, being more than 25 Hz off.
                if (report.kind == media::MediaReport::Kind::Level && report.rmsDb > -35.0
                    && std::abs(report.dominantHz - 1000.0) <= 25.0)
                    heardFarEnd = true;
            },
            { QStringLiteral("127.0.0.1") });
        harness = std::make_unique<VoIPHarness>(
            [this] {
                auto ua = std::make_unique<sip::SipUserAgent>(media.get());
                // The transport gets a copy of the settings, redirected to the private server's
                // port and given its certificate as an extra authority, without which the TLS
                // connection to a private certificate would be refused.
                ua->setTransportFactory([this](const sip::UaSettings &settings, QObject *parent) {
                    sip::UaSettings local = settings;
                    local.webSocketUrl = QStringLiteral("wss://localhost:%1").arg(wss);
                    local.extraCaCertificates = ca;
                    return new sip::WebSocketSipTransport(local, parent);
                });
                // The harness takes ownership of the agent, so only a plain pointer is kept here
                // for the registration check.
                userAgent = ua.get();
                QObject::connect(ua.get(), &sip::SipUserAgent::callStateChanged, ua.get(),
                    [this](const sip::SipCallPtr &, const sip::CallState &state) {
                        marks.append({ state.state, clock.nsecsElapsed() });
                    });
                QObject::connect(ua.get(), &sip::SipUserAgent::wireMessage, ua.get(),
                    [this](bool outgoing, const QByteArray &message) {
                        // A SIP reply repeats the CSeq of its request, so the 200 that answers an
                        // INVITE contains that word. A retransmission overwrites the time.
                        if (outgoing && message.startsWith("SIP/2.0 200") && message.contains("INVITE"))
                            answerSentNs = clock.nsecsElapsed();
                    });
                return ua;
            },
            SipUaUserData { QStringLiteral("alice"), QStringLiteral("alicepw"), QStringLiteral("localhost"),
                QStringLiteral("alice"), std::nullopt, std::nullopt, std::nullopt });
        bloc = harness->makeBloc();
        ready = waitFor([this] { return userAgent && userAgent->isRegistered(); }, 15000);
        // The zero point does not matter, as the figures are differences between two readings of
        // this clock.
        clock.start();
    }
    ~Rig()
    {
        if (bloc)
            QCoro::waitFor(bloc->close());
        bloc.reset();
        // A condition that is never true makes waitFor a plain pause with the event loop running,
        // here so that pending work can finish before the server stops.
        waitFor([] { return false; }, 300);
        QProcess::execute(QStringLiteral("bash"), { kKamailio, QStringLiteral("stop"), run });
    }

    // Starts telvana-sip as another SIP user, whose password is the user name plus "pw", so "bob"
    // logs in with "bobpw". The caller owns the process, and a QProcess destroyed while running
    // kills its program.
    std::unique_ptr<QProcess> farEnd(const QString &user, const QStringList &options, const QStringList &steps)
    {
        auto process = std::make_unique<QProcess>();
        QStringList args { QStringLiteral("--server"), QStringLiteral("tcp://127.0.0.1:%1").arg(tcp),
            QStringLiteral("--user"), user, QStringLiteral("--password"), user + QStringLiteral("pw"),
            QStringLiteral("--domain"), QStringLiteral("localhost"), QStringLiteral("--media-address"),
            QStringLiteral("127.0.0.1"), QStringLiteral("--tone"), QStringLiteral("1000"),
            QStringLiteral("--step-timeout"), QStringLiteral("30000") };
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(kTool, args + options + steps);
        process->waitForStarted(5000);
        return process;
    }
    // Gives the time of the first entry with this state since the marks were cleared, so a
    // repeated report does not move it. Returns -1 if the state was not reached.
    qint64 markOf(sip::CallStateKind kind) const
    {
        for (const auto &mark : marks)
            if (mark.first == kind)
                return mark.second;
        return -1;
    }

    QString run;
    int wss = 0;
    int tcp = 0;
    QList<QSslCertificate> ca;
    // Declared before the harness and so destroyed after it, because the user agent was given a
    // raw pointer to this factory.
    std::unique_ptr<media::WebRtcMediaSessionFactory> media;
    std::unique_ptr<VoIPHarness> harness;
    std::unique_ptr<VoIPBloc> bloc;
    sip::SipUserAgent *userAgent = nullptr;
    bool ready = false;
    bool heardFarEnd = false;
    QElapsedTimer clock;
    QList<QPair<sip::CallStateKind, qint64>> marks;
    qint64 answerSentNs = -1;
};

// The events each way of answering sends.
enum class AnswerPath { callScreenOrHotkey, notification, ringingBar };

// Finds an incoming call that is still among the calling ones, or returns null, which lets the
// benchmark poll it until bob's call arrives.
ExtendedCallPtr ringingCall(const VoIPBloc &bloc)
{
    for (const auto &[id, call] : *bloc.state().calls)
        if (call->extendedType == ExtendedCallTypes::incoming && bloc.state().callingCalls->contains(id))
            return call;
    return nullptr;
}

// Measures one answered call per iteration: bob calls, the phone rings for the first argument in
// milliseconds, and the second argument selects the way of answering. The stage figures all count
// from the same start, so they are cumulative, not the length of each stage. The counters are
// averages over the completed calls.
void BM_AnswerToFirstAudioThroughVoIPBloc(benchmark::State &state)
{
    Rig rig;
    if (!rig.ready) {
        state.SkipWithError("no Kamailio or no registration");
        return;
    }
    double total = 0, toAnswer = 0, toConfirmed = 0, toConnected = 0, toStream = 0;
    int count = 0;
    for (auto _ : state) {
        // A new far end for each call registers, dials, and quits once the call has ended, so no
        // earlier bob is left to interfere with the next one.
        auto bob = rig.farEnd(QStringLiteral("bob"), {},
            { QStringLiteral("await-registered"), QStringLiteral("call=alice"), QStringLiteral("await=CONFIRMED"),
                QStringLiteral("await=ENDED"), QStringLiteral("quit") });
        ExtendedCallPtr call;
        if (!waitFor([&] { return (call = ringingCall(*rig.bloc)) != nullptr; }, 15000)) {
            state.SkipWithError("no incoming call");
            return;
        }
        // A person takes a moment to answer.
        waitFor([] { return false; }, int(state.range(0)));
        // Cleared after the ringing and right before the answer, so states reached while ringing
        // are not taken for results of the answer.
        rig.heardFarEnd = false;
        rig.marks.clear();
        rig.answerSentNs = -1;
        qint64 connectedNs = -1;
        sip::SipCall *sipCall = VoIPBloc::sipCallOf(call.get());
        // Read before the events are added, so the time the bloc spends handling them is part of
        // the figure.
        const qint64 start = rig.clock.nsecsElapsed();
        switch (AnswerPath(state.range(1))) {
        case AnswerPath::callScreenOrHotkey:
            rig.bloc->add(AcceptCallControlVoIPEvent { call->id, true });
            break;
        case AnswerPath::notification:
            rig.bloc->add(AcceptCallControlVoIPEvent { call->id, false });
            break;
        case AnswerPath::ringingBar:
            rig.bloc->add(ChangeActiveControlVoipEvent { call->id, true });
            rig.bloc->add(AcceptCallControlVoIPEvent { call->id, true });
            break;
        }
        if (sipCall && sipCall->mediaSession())
            QObject::connect(sipCall->mediaSession(), &sip::MediaSession::stateChanged, sipCall->mediaSession(),
                [&](sip::MediaSession::State s) {
                    // Only the first connection counts; a later return to this state leaves the
                    // figure alone.
                    if (s == sip::MediaSession::State::Connected && connectedNs < 0)
                        connectedNs = rig.clock.nsecsElapsed();
                });
        if (!waitFor([&] { return rig.heardFarEnd; }, 15000)) {
            state.SkipWithError("no audio from the far end");
            return;
        }
        const double ms = double(rig.clock.nsecsElapsed() - start) / 1e6;
        // Manual time limits the reported duration to answer until tone, leaving out process
        // start, ringing and hang-up. The library wants seconds: 250 ms is passed as 0.25.
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        toAnswer += double(rig.answerSentNs - start) / 1e6;
        toConfirmed += double(rig.markOf(sip::CallStateKind::CONFIRMED) - start) / 1e6;
        toConnected += double(connectedNs - start) / 1e6;
        toStream += double(rig.markOf(sip::CallStateKind::STREAM) - start) / 1e6;
        ++count;
        rig.bloc->add(EndCallControlVoIPEvent { call->id, false });
        waitFor([&] { return rig.bloc->state().calls->isEmpty(); }, 10000);
        // The BYE leaves through the event loop: wait with it running.
        waitFor([&] { return bob->state() == QProcess::NotRunning; }, 10000);
    }
    state.counters["answer_to_first_audio_ms"] = total / count;
    state.counters["to_200_sent_ms"] = toAnswer / count;
    state.counters["to_confirmed_ms"] = toConfirmed / count;
    state.counters["to_media_connected_ms"] = toConnected / count;
    state.counters["to_remote_stream_ms"] = toStream / count;
}
// Two ringing times and three paths make six variants of five calls each, and each variant builds
// its own Rig.
BENCHMARK(BM_AnswerToFirstAudioThroughVoIPBloc)
    ->ArgNames({ "ringing_ms", "path" })
    ->ArgsProduct({ { 0, 1000 },
        { int(AnswerPath::callScreenOrHotkey), int(AnswerPath::notification), int(AnswerPath::ringingBar) } })
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Places calls one after another to a single far end that stays up, and compares memory after the
// first call with memory after the last.
void BM_ResidentMemoryOverSequentialCalls(benchmark::State &state)
{
    Rig rig;
    if (!rig.ready) {
        state.SkipWithError("no Kamailio or no registration");
        return;
    }
    auto bob = rig.farEnd(QStringLiteral("bob"), { QStringLiteral("--auto-answer"), QStringLiteral("0") },
        { QStringLiteral("await-registered"), QStringLiteral("wait=3600000"), QStringLiteral("quit") });
    // Gives bob time to register before the first call is placed to him.
    waitFor([] { return false; }, 1500);
    const int calls = int(state.range(0));
    for (auto _ : state) {
        double afterFirst = 0;
        double inUseAfterFirst = 0;
        double arenasAfterFirst = 0;
        const double before = residentMiB();
        for (int n = 1; n <= calls; ++n) {
            // Reset for each call, or the tone heard in the previous one would satisfy the wait
            // below at once.
            rig.heardFarEnd = false;
            rig.bloc->add(CallTheNumberVoipEvent { QStringLiteral("bob"), QString(), ExtendedCallTypes::outgoing });
            ExtendedCallPtr call;
            if (!waitFor(
                    [&] {
                        call = rig.bloc->state().activeCall;
                        // Both conditions are needed: the status shows the call as established,
                        // and the tone shows that its media really ran.
                        return call && call->extendedStatus == ExtendedCallStatuses::progress && rig.heardFarEnd;
                    },
                    15000)) {
                state.SkipWithError("a call did not connect with audio");
                return;
            }
            rig.bloc->add(EndCallControlVoIPEvent { call->id, false });
            waitFor([&] { return rig.bloc->state().calls->isEmpty(); }, 10000);
            // Lets clean-up left to the event loop run before memory is sampled.
            waitFor([] { return false; }, 50);
            // The baseline is taken after one full call, so that what is set up once on first use
            // does not count as growth. With 100 calls the growth covers the remaining 99: 200 MiB
            // here and 210 MiB at the end give 10.
            if (n == 1) {
                afterFirst = residentMiB();
                inUseAfterFirst = heapInUseMiB();
                arenasAfterFirst = heapArenasMiB();
            }
        }
        waitFor([] { return false; }, 500);
        const double afterAll = residentMiB();
        state.counters["rss_before_MiB"] = before;
        state.counters["rss_after_1_MiB"] = afterFirst;
        state.counters["rss_after_all_MiB"] = afterAll;
        state.counters["rss_growth_MiB"] = afterAll - afterFirst;
        state.counters["heap_in_use_growth_MiB"] = heapInUseMiB() - inUseAfterFirst;
        state.counters["heap_arenas_growth_MiB"] = heapArenasMiB() - arenasAfterFirst;
        // Must come after the heap figures and the plain resident size are read, since it hands
        // free pages back to the system and would change them.
        malloc_trim(0);
        state.counters["rss_growth_after_trim_MiB"] = residentMiB() - afterFirst;
    }
}
BENCHMARK(BM_ResidentMemoryOverSequentialCalls)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, as the Rig relies on its process id, and timers,
    // sockets and processes on its event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
