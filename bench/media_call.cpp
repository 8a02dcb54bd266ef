// Media call figures on loopback: time from the answer to the first audio
// heard at both ends, and the CPU time that one call (both ends in this
// process) costs per second of audio.
#include "media/webrtc_media_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace telvana;
using namespace telvana::media;

namespace
{

// Options for an end that sends a steady tone of the given frequency and is bound to loopback, so
// no microphone or outside network is needed.
MediaSessionOptions tone(double hz)
{
    MediaSessionOptions options;
    options.testMode = true;
    options.toneFrequency = hz;
    options.localAddresses = { QStringLiteral("127.0.0.1") };
    return options;
}

// Runs the event loop until the predicate holds, since the sessions report through signals. The
// predicate is tested before the deadline, so a condition already met succeeds even with a timeout
// of 0.
template <typename Predicate> bool waitFor(Predicate done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Keeps the wait from spinning at full load. It also limits precision: a condition may be
        // noticed about half a millisecond late.
        QThread::usleep(500);
    }
    return true;
}

// Sums the CPU time of all threads in the process, so media worker threads count as well, and the
// result can grow faster than wall time.
double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct BenchCall {
    // The ends send different tones, and each listens for the other's. An end that picked up its
    // own tone would not count as connected.
    WebRtcMediaSession a { sip::PeerConnectionConfig {}, tone(440) };
    WebRtcMediaSession b { sip::PeerConnectionConfig {}, tone(1000) };
    bool heardAtA = false;
    bool heardAtB = false;

    BenchCall()
    {
        // Once set, the flag stays set, so the ends need not be heard at the same moment. A needs
        // more than -35 dB within 25 Hz of 1000: 980 Hz passes, its own 440 Hz does not.
        QObject::connect(&a, &WebRtcMediaSession::audioLevelMeasured, &a,
            [this](double db, double hz) { heardAtA = heardAtA || (db > -35.0 && std::abs(hz - 1000.0) < 25.0); });
        QObject::connect(&b, &WebRtcMediaSession::audioLevelMeasured, &b,
            [this](double db, double hz) { heardAtB = heardAtB || (db > -35.0 && std::abs(hz - 440.0) < 25.0); });
    }

    // Negotiates; gives the milliseconds from handing the answer to A until
    // both ends hear each other, or a negative value on failure.
    double connectAndMeasure()
    {
        // An empty description means "not ready yet"; the waits below rely on that.
        QByteArray offer;
        QByteArray answer;
        QObject::connect(
            &a, &sip::MediaSession::localDescriptionReady, &a, [&](const QByteArray &sdp) { offer = sdp; });
        QObject::connect(
            &b, &sip::MediaSession::localDescriptionReady, &b, [&](const QByteArray &sdp) { answer = sdp; });
        a.createOffer(sip::MediaDirection::SendRecv);
        if (!waitFor([&] { return !offer.isEmpty(); }, 10000)) {
            return -1;
        }
        b.createAnswer(offer, sip::MediaDirection::SendRecv);
        if (!waitFor([&] { return !answer.isEmpty(); }, 10000)) {
            return -1;
        }
        QElapsedTimer clock;
        // Started once the answer exists, so the making of offer and answer is left out of the
        // figure.
        clock.start();
        a.setRemoteAnswer(answer);
        if (!waitFor([&] { return heardAtA && heardAtB; }, 10000)) {
            return -1;
        }
        return double(clock.nsecsElapsed()) / 1e6;
    }
};

void BM_AnswerToFirstAudio(benchmark::State &state)
{
    double total = 0;
    int count = 0;
    for (auto _ : state) {
        BenchCall call;
        const double ms = call.connectAndMeasure();
        // A failed call ends the benchmark before the average is formed, so the negative marker
        // never enters the total.
        if (ms < 0) {
            state.SkipWithError("call did not carry audio");
            return;
        }
        total += ms;
        ++count;
        // The library expects seconds, while the measurement is in milliseconds.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["answer_to_first_audio_ms"] = total / count;
}
BENCHMARK(BM_AnswerToFirstAudio)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CallCpuPerAudioSecond(benchmark::State &state)
{
    for (auto _ : state) {
        BenchCall call;
        if (call.connectAndMeasure() < 0) {
            state.SkipWithError("call did not carry audio");
            return;
        }
        // Read after both ends have heard each other, so the cost of setting the call up is
        // excluded.
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // Idle waiting on the event loop, as the application does.
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        // The time really spent is the divisor, not the nominal five seconds, so a late timer does
        // not distort the rate.
        const double audioSeconds = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpuBefore;
        state.SetIterationTime(audioSeconds);
        // 0.4 s of CPU over 5 s of audio gives 80 ms per second for the call. The next line uses
        // half the factor, 40 ms, because both ends run in this process.
        state.counters["cpu_ms_per_audio_s_call"] = 1000.0 * cpu / audioSeconds;
        state.counters["cpu_ms_per_audio_s_end"] = 500.0 * cpu / audioSeconds;
    }
}
BENCHMARK(BM_CallCpuPerAudioSecond)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the benchmarks run, as they depend on event processing and timers.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
