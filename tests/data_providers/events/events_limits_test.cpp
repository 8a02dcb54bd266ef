// What one events channel takes from a server: messages up to a size, and
// bursts handed on in slices that leave the event loop room to run.

#include "data_providers/events/events_web_socket_channel.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

template <typename F> bool runUntil(F done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

EventsReconnectPolicy slowRetries()
{
    EventsReconnectPolicy policy;
    policy.initialDelay = std::chrono::milliseconds(60000);
    policy.maxDelay = std::chrono::milliseconds(60000);
    return policy;
}

// An events server of the test's own, so that it can send frames of any size.
struct EventServer {
    EventServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *socket = server.nextPendingConnection()) {
                socket->setParent(&server); // the server hands its sockets over: keep them with it
                sockets.append(socket);
            }
        });
    }
    QString base() const { return QStringLiteral("ws://127.0.0.1:%1/notify/").arg(server.serverPort()); }
    QWebSocket *latest() const { return sockets.isEmpty() ? nullptr : sockets.last().data(); }

    QWebSocketServer server { QStringLiteral("events"), QWebSocketServer::NonSecureMode };
    QList<QPointer<QWebSocket>> sockets;
};

struct SizeCase {
    const char *name;
    qint64 size;
    quint64 frameSize; // how the server cuts the message into frames
    bool delivered;
};

class MessageSize : public ::testing::TestWithParam<SizeCase>
{
};

// Past the cap the channel drops the connection and opens a new one; the
// oversized message never reaches the handler, the next ones do.
TEST_P(MessageSize, OverTheCapClosesAndReconnects)
{
    const SizeCase &c = GetParam();
    EventServer server;
    QStringList heard;
    EventsWebSocketChannel channel(
        server.base(), QStringLiteral("127.0.0.1"),
        [&heard](const QString &m) { heard << (m.size() > 64 ? QStringLiteral("big") : m); }, slowRetries());
    channel.setup(QStringLiteral("7"));
    test::waitOrThrow(channel.connect());
    ASSERT_TRUE(runUntil([&] { return server.latest() != nullptr; }));

    QWebSocket *first = server.latest();
    first->setOutgoingFrameSize(c.frameSize);
    first->sendTextMessage(QStringLiteral("before"));
    first->sendTextMessage(QString(c.size, QLatin1Char('x')));
    if (c.delivered) {
        first->sendTextMessage(QStringLiteral("after"));
        ASSERT_TRUE(runUntil([&] { return heard.size() == 3; }));
        EXPECT_EQ(heard, (QStringList { QStringLiteral("before"), QStringLiteral("big"), QStringLiteral("after") }));
        EXPECT_EQ(channel.attempts(), 1);
        return;
    }
    ASSERT_TRUE(runUntil([&] { return server.sockets.size() == 2 && server.latest() != nullptr; }))
        << "the channel did not open again";
    EXPECT_EQ(channel.attempts(), 2);
    server.latest()->sendTextMessage(QStringLiteral("after"));
    ASSERT_TRUE(runUntil([&] { return heard.size() == 2; }));
    runFor(50);
    EXPECT_EQ(heard, (QStringList { QStringLiteral("before"), QStringLiteral("after") }));
}

constexpr qint64 kCap = EventsWebSocketChannel::maxMessageBytes;

INSTANTIATE_TEST_SUITE_P(EventsLimits, MessageSize,
    ::testing::Values(SizeCase { "just_under_the_cap", kCap - 64, 512 * 1024, true },
        SizeCase { "one_frame_over_the_cap", 2 * kCap, 4 * kCap, false },
        SizeCase { "one_frame_over_the_frame_cap", EventsWebSocketChannel::maxFrameBytes + 4096, 4 * kCap, false },
        SizeCase { "many_small_frames_over_the_cap", kCap + 4096, 64 * 1024, false }),
    [](const auto &info) { return std::string(info.param.name); });

// The handler runs in slices: here a fake clock makes each message take 5 ms
// against a budget of 8 ms, so two messages go per slice, and what else was
// waiting in the event loop runs in between.
TEST(EventsLimits, BurstIsHandedOnInSlicesInOrder)
{
    QStringList seen;
    EventsWebSocketChannel channel(
        QStringLiteral("ws://127.0.0.1:1/notify/"), QStringLiteral("x"), [&seen](const QString &m) {
            seen << m;
            if (m == QLatin1String("m1"))
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [&seen] { seen << QStringLiteral("loop"); }, Qt::QueuedConnection);
        });
    qint64 now = 0;
    channel.setClock([&now] { return now += 5'000'000; });
    for (int i = 1; i <= 7; ++i)
        channel.receive(QStringLiteral("m%1").arg(i));
    EXPECT_TRUE(seen.isEmpty()); // nothing is handled inside the socket's own signal
    EXPECT_EQ(channel.queuedMessages(), 7);

    ASSERT_TRUE(runUntil([&] { return channel.queuedMessages() == 0; }));
    EXPECT_EQ(seen.join(QLatin1Char(' ')).toStdString(), "m1 m2 loop m3 m4 m5 m6 m7");
}

TEST(EventsLimits, DisposeDropsWaitingMessages)
{
    QStringList seen;
    EventsWebSocketChannel channel(
        QStringLiteral("ws://127.0.0.1:1/notify/"), QStringLiteral("x"), [&seen](const QString &m) { seen << m; });
    channel.receive(QStringLiteral("late"));
    test::waitOrThrow(channel.dispose());
    runFor(50);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(channel.queuedMessages(), 0);
}

// More waiting than the inbox may hold: the connection is dropped and opened
// again, and everything that had arrived is still handed on.
TEST(EventsLimits, OverfullInboxReconnectsAndLosesNothing)
{
    EventServer server;
    int heard = 0;
    EventsWebSocketChannel channel(
        server.base(), QStringLiteral("127.0.0.1"), [&heard](const QString &) { ++heard; }, slowRetries());
    channel.setup(QStringLiteral("7"));
    test::waitOrThrow(channel.connect());
    ASSERT_TRUE(runUntil([&] { return server.latest() != nullptr; }));

    // Messages of one read of the socket, as they come in before any is handled;
    // once the connection is dropped, that socket delivers nothing more.
    const QString message(512 * 1024, QLatin1Char('y')); // 1 MiB in memory
    const int limit = int(EventsWebSocketChannel::maxQueuedBytes / (1024 * 1024)) + 8;
    int count = 0;
    while (count < limit && channel.attempts() == 1) {
        channel.receive(message);
        ++count;
    }
    EXPECT_EQ(count, EventsWebSocketChannel::maxQueuedBytes / (1024 * 1024) + 1);
    EXPECT_EQ(channel.attempts(), 2);
    ASSERT_TRUE(runUntil([&] { return heard == count; }));
    EXPECT_TRUE(runUntil([&] { return server.sockets.size() == 2; }));
}

} // namespace
