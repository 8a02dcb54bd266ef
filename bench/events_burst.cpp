// A burst of 500,000 small server events on the notifications channel: how
// long the event loop of the window's thread stays blocked at most while they
// are dispatched to a listener (BM_EventsBurst: sent by a server at once;
// BM_QueuedBacklog: all of them waiting in the channel's inbox). A heartbeat timer ticks every millisecond on
// that thread; the longest gap between two ticks is the longest stall.
// The server runs on its own thread and sends every message at once.
//   sliced=1: the channel as it ships (slices of a few milliseconds);
//   sliced=0: the same channel with the slice budget never reached (the whole
//             backlog in one go), for comparison.
// Run: build/bench/bench_events_burst
#include "data_providers/events/desktop_events_data_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

namespace
{

constexpr int kMessages = 500000;

// Lives on the server thread: sends the whole burst to the first client.
class BurstServer : public QObject
{
public:
    quint16 listen()
    {
        m_server = new QWebSocketServer(QStringLiteral("burst"), QWebSocketServer::NonSecureMode, this);
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                for (int i = 0; i < kMessages; ++i) {
                    const QString message
                        = QStringLiteral(R"({"eventid":"live","text":{"data":{"clientId":"client-%1"}}})").arg(i);
                    socket->sendTextMessage(message);
                }
            }
        });
        return m_server->serverPort();
    }

private:
    QWebSocketServer *m_server = nullptr;
};

void BM_EventsBurst(benchmark::State &state)
{
    const bool sliced = state.range(0) != 0;
    double longestStallMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        QThread thread;
        auto *server = new BurstServer;
        server->moveToThread(&thread);
        thread.start();
        quint16 port = 0;
        QMetaObject::invokeMethod(
            server, [&] { port = server->listen(); }, Qt::BlockingQueuedConnection);

        const QString base = QStringLiteral("ws://127.0.0.1:%1").arg(port);
        telvana::EventsReconnectPolicy policy;
        policy.initialDelay = std::chrono::milliseconds(60000);
        telvana::DesktopEventsDataProvider provider(
            { base + QStringLiteral("/notify/"), base + QStringLiteral("/chat/"), QStringLiteral("127.0.0.1") },
            policy);
        int heard = 0;
        auto listener = std::make_shared<telvana::EventsListener>();
        listener->onLiveEvent = [&heard](const QString &) { ++heard; };
        provider.addListener(listener);
        telvana::User user;
        user.id = 1;
        provider.setup(user);
        if (!sliced)
            provider.notificationsChannel()->setClock([] { return qint64(0); });

        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = clock.nsecsElapsed();
        qint64 longest = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
            if (heard >= kMessages)
                loop.quit();
        });
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(300000);
        heartbeat.start();
        auto connected = provider.connect(); // runs to its end at once
        loop.exec();
        totalMs = double(clock.nsecsElapsed()) / 1e6;
        longestStallMs = double(longest) / 1e6;
        state.counters["delivered"] = heard;

        auto disposed = provider.dispose();
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["total_ms"] = totalMs;
}
BENCHMARK(BM_EventsBurst)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 500,000 messages already waiting in the channel's inbox (as after a burst
// that came in faster than the listeners took it): the longest stall while
// they are dispatched.
void BM_QueuedBacklog(benchmark::State &state)
{
    const bool sliced = state.range(0) != 0;
    double longestStallMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        telvana::DesktopEventsDataProvider provider({ QStringLiteral("ws://127.0.0.1:1/notify/"),
            QStringLiteral("ws://127.0.0.1:1/chat/"), QStringLiteral("x") });
        int heard = 0;
        auto listener = std::make_shared<telvana::EventsListener>();
        listener->onLiveEvent = [&heard](const QString &) { ++heard; };
        provider.addListener(listener);
        telvana::User user;
        user.id = 1;
        provider.setup(user);
        auto *channel = provider.notificationsChannel();
        if (!sliced)
            channel->setClock([] { return qint64(0); });
        for (int i = 0; i < kMessages; ++i)
            channel->receive(QStringLiteral(R"({"eventid":"live","text":{"data":{"clientId":"client-%1"}}})").arg(i));

        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = clock.nsecsElapsed();
        qint64 longest = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
            if (heard >= kMessages)
                loop.quit();
        });
        heartbeat.start();
        loop.exec();
        totalMs = double(clock.nsecsElapsed()) / 1e6;
        longestStallMs = double(longest) / 1e6;
        state.counters["delivered"] = heard;
    }
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["total_ms"] = totalMs;
}
BENCHMARK(BM_QueuedBacklog)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Notes the longest single event delivery by event type, to tell where a stall comes from.
class TimingApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != thread())
            return QCoreApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuBefore = threadCpuNs();
        const int type = event->type();
        const bool result = QCoreApplication::notify(receiver, event);
        const qint64 took = timer.nsecsElapsed();
        if (took > longest[type]) {
            longest[type] = took;
            longestCpu[type] = threadCpuNs() - cpuBefore;
        }
        return result;
    }
    static qint64 threadCpuNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    std::map<int, qint64> longest;
    std::map<int, qint64> longestCpu;
};

int main(int argc, char **argv)
{
    TimingApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (qEnvironmentVariableIsSet("EVENTS_BURST_BREAKDOWN")) {
        for (const auto &[type, took] : app.longest)
            std::printf("event type %d: longest delivery %.1f ms (%.1f ms of CPU)\n", type, double(took) / 1e6,
                double(app.longestCpu[type]) / 1e6);
    }
    return 0;
}
