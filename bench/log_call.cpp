// One log.d call with debug logging on: the caller builds the line and
// appends it to memory; the console and the file are written by the log's
// writer thread. Run: build/bench/bench_log_call
#include "app/app_debug.h"
#include "app/app_logs.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>

namespace
{

struct Fixture {
    QTemporaryDir dir;
    telvana::AppDebug debug { QStringLiteral("/nonexistent/debug.env") };
    std::atomic<long> consoleLinesOnCaller { 0 };
    std::atomic<long> consoleLines { 0 };
    std::thread::id caller = std::this_thread::get_id();
    std::unique_ptr<telvana::AppLogs> logs;

    Fixture()
    {
        telvana::AppLogsOptions options;
        options.debug = &debug;
        options.documentsFolder = dir.path();
        // The console sink runs on the writer thread; it counts instead of
        // printing so that the benchmark's own report stays readable.
        options.console = [this](const QString &) {
            ++consoleLines;
            if (std::this_thread::get_id() == caller)
                ++consoleLinesOnCaller;
        };
        logs = std::make_unique<telvana::AppLogs>(options);
        debug.setDebugMode(telvana::DebugLevel::admin);
        auto started = logs->ensureInitialized(); // runs to completion at once
    }
};

Fixture *fixture = nullptr;

struct CoreBloc {
    virtual ~CoreBloc() = default;
};

void BM_LogDebugTextTag(benchmark::State &state)
{
    auto &logs = *fixture->logs;
    for (auto _ : state)
        logs.d("bench", QStringLiteral("a message of an ordinary length, about sixty characters"));
    logs.flushAndWait();
    state.counters["console_lines_on_caller_thread"] = static_cast<double>(fixture->consoleLinesOnCaller.load());
}
BENCHMARK(BM_LogDebugTextTag)->Iterations(100000)->Repetitions(15)->ReportAggregatesOnly(true);

void BM_LogDebugObjectTag(benchmark::State &state)
{
    auto &logs = *fixture->logs;
    const CoreBloc bloc;
    for (auto _ : state)
        logs.d(&bloc, QStringLiteral("a message of an ordinary length, about sixty characters"));
    logs.flushAndWait();
}
BENCHMARK(BM_LogDebugObjectTag)->Iterations(100000)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Fixture f;
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
