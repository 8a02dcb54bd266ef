// The link socket between two starts of the application: who may be on the
// other side, and what a connection may send.
#include "app/deep_link_source.h"
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using telvana::DeepLinkSource;
using telvana::SingleInstance;

namespace
{

// Handles pending events, up to 10 ms at a time, until done() is true or ms has passed. The
// sockets and servers of these tests live on this thread, so their signals arrive only while
// events are processed; a plain sleep would let nothing through.
template <typename F> bool runUntil(F done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition met in the last round counts even when the
    // deadline has passed.
    return done();
}

// Waits the full time, because its condition is never true. The tests use it before checking that
// something did not arrive.
void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

// A user id that is not ours: this process then plays another user.
uid_t anotherUser()
{
    // With user id 1000 this gives 2000. No such account has to exist, as the number only serves
    // as the expected owner in the options.
    return ::getuid() + 1000;
}

// Abstract socket names are not files, so a temporary folder cannot keep two test runs apart; the
// random id does. Id128 is the form without braces and dashes.
QString uniqueName()
{
    return QStringLiteral("links-") + QUuid::createUuid().toString(QUuid::Id128);
}

// A server standing in for another user's socket: counts what reaches it.
struct StandIn {
    // The new-connection handler captures this, so the object must stay where it was made.
    explicit StandIn(const QString &name, bool abstract)
    {
        // Has to come before listen(), which creates the socket with the options set by then.
        server.setSocketOptions(abstract ? QLocalServer::AbstractNamespaceOption : QLocalServer::NoOptions);
        listening = server.listen(name);
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            // Takes all waiting connections, since several may have queued up by the time the
            // signal is handled.
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] { bytes += socket->readAll(); });
            }
        });
    }
    QLocalServer server;
    // Kept for the test body to assert on, as a constructor cannot use ASSERT_TRUE.
    bool listening = false;
    // Counted apart from the bytes: a connection that sends nothing is acceptable for an abstract
    // name but not for a socket file.
    int connections = 0;
    QByteArray bytes;
};

// The name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
struct ForeignCase {
    const char *name;
    bool abstract;
};

class ForeignSocket : public ::testing::TestWithParam<ForeignCase>
{
};

// A socket that belongs to someone else gets no link, is not removed, and the
// application runs on as the first instance with its links.
TEST_P(ForeignSocket, ReceivesNothingAndTheLinksStayHere)
{
    QTemporaryDir dir;
    const bool abstract = GetParam().abstract;
    // The abstract case needs a name unique on the machine; the file case gets a path that
    // disappears with the temporary folder.
    const QString name = abstract ? uniqueName() : dir.filePath(QStringLiteral("links"));
    StandIn other(name, abstract);
    ASSERT_TRUE(other.listening) << other.server.errorString().toStdString();

    DeepLinkSource source;
    SingleInstance::Options options;
    // SingleInstance is told of an abstract name by a leading '@', while the QLocalServer above
    // took the bare name together with its option.
    options.serverName = abstract ? QLatin1Char('@') + name : name;
    options.ownerUid = anotherUser();
    SingleInstance instance(&source, options);
    EXPECT_EQ(
        instance.claim({ QStringLiteral("orvanta-oauth:?code=secret-code"), QStringLiteral("tel:+380501112233") }),
        SingleInstance::Role::Failed);
    runFor(100);
    EXPECT_TRUE(other.bytes.isEmpty()) << other.bytes.toStdString();
    // An abstract socket has no file whose owner could be looked up beforehand, so for that case a
    // connection is tolerated and only the bytes must stay empty.
    if (!abstract) {
        EXPECT_EQ(other.connections, 0); // the file's owner is checked before connecting
        EXPECT_TRUE(QFileInfo::exists(name));
    }
    // Both links come back in the order they were claimed, so a failed claim loses none of them.
    EXPECT_EQ(source.take(),
        (QStringList { QStringLiteral("orvanta-oauth:?code=secret-code"), QStringLiteral("tel:+380501112233") }));
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, ForeignSocket,
    ::testing::Values(ForeignCase { "socket_file", false }, ForeignCase { "abstract", true }),
    [](const auto &info) { return std::string(info.param.name); });

// With real users: a socket file made by root and given to nobody is not ours.
TEST(SingleInstance, SocketFileOfAnotherUserIsNeverConnectedTo)
{
    // Changing a file's owner to another user is a privileged operation, so an ordinary run skips
    // this test.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give a socket to another user";
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("links"));
    StandIn other(name, false);
    ASSERT_TRUE(other.listening);
    ASSERT_EQ(::lchown(QFile::encodeName(name).constData(), 65534, 65534), 0);

    DeepLinkSource source;
    // No expected owner is set here, unlike in the tests with anotherUser(): the socket file
    // itself has a different owner.
    SingleInstance instance(&source, nullptr, name);
    EXPECT_EQ(instance.claim({ QStringLiteral("tel:+380501112233") }), SingleInstance::Role::Failed);
    runFor(100);
    EXPECT_EQ(other.connections, 0);
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(source.take(), QStringList { QStringLiteral("tel:+380501112233") });
}

// The running instance refuses a connection from another user's process.
TEST(SingleInstance, ConnectionFromAnotherUserIsRefused)
{
    QTemporaryDir dir;
    DeepLinkSource source;
    SingleInstance::Options options;
    options.serverName = dir.filePath(QStringLiteral("links"));
    // The mirror image of ForeignSocket: here the instance owns the server, and the client,
    // running under this process's real user id, is the one that does not match.
    options.ownerUid = anotherUser();
    SingleInstance instance(&source, options);
    ASSERT_EQ(instance.claim({}), SingleInstance::Role::Primary);

    QLocalSocket client;
    client.connectToServer(instance.serverName());
    // Connecting succeeds even for a refused client, because the system completes it before the
    // server looks at the peer. The refusal shows afterwards as a disconnect.
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write("tel:+380501112233\n");
    client.flush();
    EXPECT_TRUE(runUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }));
    runFor(50);
    EXPECT_TRUE(source.take().isEmpty());
}

// Runs a real instance on a socket in a temporary folder. The constructor does not claim the name;
// each test calls claim() first and asserts that it became Primary, since clients need a listening
// server.
class LinkServer : public ::testing::Test
{
protected:
    LinkServer()
    {
        SingleInstance::Options options;
        options.serverName = dir.filePath(QStringLiteral("links"));
        instance = std::make_unique<SingleInstance>(&source, options);
    }

    std::unique_ptr<QLocalSocket> connectClient()
    {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(instance->serverName());
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        // After a failure the caller still gets a client, though an unconnected one.
        EXPECT_TRUE(client->waitForConnected(2000));
        return client;
    }

    // Sends the pieces one after another, lets the server read each, closes.
    QStringList send(const QList<QByteArray> &pieces)
    {
        auto client = connectClient();
        for (const QByteArray &piece : pieces) {
            client->write(piece);
            client->flush();
            // Without this pause the pieces could merge into one read, and the cases about lines
            // split across reads would test nothing.
            runFor(30);
        }
        client->disconnectFromServer();
        // The links are taken after the server has seen the close, so that an unfinished last line
        // has met its fate by then.
        runUntil([&] { return instance->openConnections() == 0; });
        return source.take();
    }

    QTemporaryDir dir;
    DeepLinkSource source;
    // Declared last and so destroyed first, while the source it points to and the folder of its
    // socket still exist.
    std::unique_ptr<SingleInstance> instance;
};

// Each piece is a separate write, and links is what the source must hold afterwards, in order.
struct ProtocolCase {
    const char *name;
    QList<QByteArray> pieces;
    QStringList links;
};

class LinkProtocol : public LinkServer, public ::testing::WithParamInterface<ProtocolCase>
{
};

TEST_P(LinkProtocol, HandsOnOnlyWholeCleanLinks)
{
    ASSERT_EQ(instance->claim({}), SingleInstance::Role::Primary);
    EXPECT_EQ(send(GetParam().pieces), GetParam().links);
}

// 104 bytes over the limit, counting "tel:", and without a line end, so that each case decides
// what follows on the same line.
const QByteArray kLong = "tel:" + QByteArray(SingleInstance::maxLinkBytes + 100, '1');

// The longest kept link is exactly maxLinkBytes, as its four bytes of "tel:" are taken off the
// digits. In the control character case the literals are split because a hex escape would swallow
// the digits after it; the bytes e2 80 ae are U+202E in UTF-8. "tel:1008" has no line end when the
// connection closes, so it is dropped.
INSTANTIATE_TEST_SUITE_P(SingleInstance, LinkProtocol,
    ::testing::Values(
        ProtocolCase { "links_one_a_line", { "tel:1001\r\ncallto:1002\n\n" }, { "tel:1001", "callto:1002" } },
        // The end of an over-long line is not a link of its own.
        ProtocolCase { "too_long_line_refused_whole", { kLong + "tel:666\ntel:1003\n" }, { "tel:1003" } },
        ProtocolCase { "too_long_line_across_reads", { kLong.left(3000), kLong.mid(3000) + "tel:666", "\ntel:1004\n" },
            { "tel:1004" } },
        ProtocolCase { "longest_link_kept", { "tel:" + QByteArray(SingleInstance::maxLinkBytes - 4, '2') + "\n" },
            { "tel:" + QString(SingleInstance::maxLinkBytes - 4, QLatin1Char('2')) } },
        ProtocolCase { "control_characters_dropped",
            { "tel:10\x01"
              "05\n",
                "tel:\xe2\x80\xae"
                "1006\x1b\n" },
            { "tel:1005", "tel:1006" } },
        ProtocolCase { "unfinished_line_dropped", { "tel:1007\ntel:1008" }, { "tel:1007" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkServer, ConnectionSendingTooMuchIsClosed)
{
    ASSERT_EQ(instance->claim({}), SingleInstance::Role::Primary);
    auto client = connectClient();
    const QByteArray link = "tel:" + QByteArray(3996, '3') + "\n";
    // Each link is 4001 bytes with its line end. Four more than fit whole put the total over the
    // limit by more than three links.
    const int count = int(SingleInstance::maxConnectionBytes / link.size()) + 4;
    for (int i = 0; i < count; ++i)
        client->write(link);
    client->flush();
    EXPECT_TRUE(runUntil([&] { return client->state() == QLocalSocket::UnconnectedState; }));
    // Links read before the limit was reached may have been handed on, so the check is an upper
    // bound and not an exact count.
    EXPECT_LE(source.take().size(), SingleInstance::maxConnectionBytes / link.size());
    EXPECT_EQ(instance->openConnections(), 0);
}

TEST_F(LinkServer, ConnectionsBeyondTheCapAreClosedUntilOneEnds)
{
    ASSERT_EQ(instance->claim({}), SingleInstance::Role::Primary);
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < SingleInstance::maxConnections; ++i)
        clients.push_back(connectClient());
    // A connected client does not mean that the server has accepted it yet, so the test waits for
    // the server's own count before trying one more.
    ASSERT_TRUE(runUntil([&] { return instance->openConnections() == SingleInstance::maxConnections; }));

    auto extra = connectClient();
    EXPECT_TRUE(runUntil([&] { return extra->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(instance->openConnections(), SingleInstance::maxConnections);

    clients.front()->disconnectFromServer();
    ASSERT_TRUE(runUntil([&] { return instance->openConnections() == SingleInstance::maxConnections - 1; }));
    QStringList heard;
    EXPECT_TRUE(source.take().isEmpty());
    // Connected before the client writes, so the signal cannot be missed.
    QObject::connect(&source, &DeepLinkSource::linkReceived, [&heard](const QString &link) { heard << link; });
    auto next = connectClient();
    next->write("tel:1009\n");
    next->flush();
    EXPECT_TRUE(runUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList { QStringLiteral("tel:1009") });
    // The link was handed on while its connection stayed open, so delivery does not wait for the
    // close, and the freed place really serves a new client.
    EXPECT_EQ(next->state(), QLocalSocket::ConnectedState);
}

TEST(SingleInstanceLinks, CleanLinkDropsControlAndDirectionCharacters)
{
    EXPECT_EQ(
        SingleInstance::cleanLink(QStringLiteral(" tel:12\u202e34\u2066\n\u0085\t ")), QStringLiteral("tel:1234"));
    // Cleaning removes characters but does not decode: an escaped line feed stays as the three
    // characters it was written with.
    EXPECT_EQ(SingleInstance::cleanLink(QStringLiteral("tel:%0A12")), QStringLiteral("tel:%0A12"));
}

} // namespace
