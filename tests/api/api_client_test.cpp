// The client against the in-process simulator over real loopback HTTP.
#include "api/api_client.h"
#include "api/api_exceptions.h"
#include "support/await.h"
#include "support/deep_json.h"
#include "tools/simulator/in_process_simulator.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace telvana;
using namespace std::chrono_literals;
using telvana::test::InProcessSimulator;

namespace
{

// Options that never wait on a real clock: the back-off is recorded, not slept.
struct Recorder {
    // One entry per back-off, in the order the client asked for them; a request sent without delay
    // adds none.
    std::vector<std::chrono::milliseconds> waits;
    // The bound passed to each random draw, from which the back-off test reads how the range
    // grows.
    std::vector<int> bounds;
    // The value that draws return, cut to their bound. It stays in force until a test changes it.
    int nextRandom = 0;
};

// Both hooks hold the recorder by shared pointer, so it lives as long as any copy of them, and a
// test can read it after the client's calls.
ApiClientOptions fastOptions(std::shared_ptr<Recorder> recorder)
{
    ApiClientOptions options;
    options.debugLevel = DebugLevel::none;
    options.userAgent = QStringLiteral("JsSIP windows Telvana 1.0.0 main abc123");
    options.random = [recorder](int bound) {
        recorder->bounds.push_back(bound);
        // A draw must lie between 0 and bound - 1: a nextRandom of 100 gives 3 for a bound of 4.
        return std::min(recorder->nextRandom, bound - 1);
    };
    // This coroutine has no suspension point, so a client that awaits it continues at once, even
    // for a delay of seconds.
    options.wait = [recorder](std::chrono::milliseconds delay) -> QCoro::Task<> {
        recorder->waits.push_back(delay);
        co_return;
    };
    return options;
}

// A response without an exception reads as "none", which lets a success be compared in the same
// way as a failure.
std::string kindOf(const ApiResponse &response)
{
    return response.exception() ? response.exception()->kindName() : "none";
}

// Runs the call, drops its result and names what it threw. The prefix on other standard exceptions
// keeps them from matching an expected kind, and a call that does not throw gets a text of its
// own, so both show up clearly in a failed comparison.
template <typename F> std::string kindThrownBy(F &&call)
{
    try {
        call();
    } catch (const ApiException &e) {
        return e.kindName();
    } catch (const std::exception &e) {
        return std::string("non-kind: ") + e.what();
    }
    return "nothing thrown";
}

// The framework makes a new fixture for each test, so a test starts with its own simulator and an
// empty recorder.
class ApiClientTest : public ::testing::Test
{
protected:
    InProcessSimulator server;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

} // namespace

TEST_F(ApiClientTest, RpcSendsTheExactEnvelopeAndTheBaseHeaders)
{
    ApiClient client(fastOptions(recorder));
    const ApiResponse response = test::waitOrThrow(client.rpc(QStringLiteral("getClientIP"), server.url("/qor")));
    ASSERT_TRUE(response.isCompleted());
    EXPECT_EQ(response.data()["result"], "127.0.0.1, 127.0.0.1");

    const auto &request = server.lastRequest();
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["path"], "/qor");
    // Comparing the raw text and not parsed JSON also pins the member order, the id as a string
    // and the empty object sent when the caller gives no params.
    EXPECT_EQ(request["body"], R"({"id":"1","jsonrpc":"2.0","method":"getClientIP","params":{}})");
    EXPECT_EQ(request["headers"]["content-type"], "application/json; charset=UTF-8");
    EXPECT_EQ(request["headers"]["user-agent"], "JsSIP windows Telvana 1.0.0 main abc123");
}

TEST_F(ApiClientTest, RpcKeepsTheOrderOfTheCallersParams)
{
    ApiClient client(fastOptions(recorder));
    // The members are added in an unsorted order on purpose: sorting would put "data" first and
    // "timestamp" last, and the text comparison below would fail.
    Json params = Json::object();
    params["timestamp"] = "1700000000";
    params["loginType"] = "credentials";
    params["data"] = Json { { "login", "x" }, { "password", "y" } };
    params["platform"] = "windows";
    // The call is refused, but the request has reached the server by then, and its body is what
    // this test is about.
    EXPECT_EQ(kindThrownBy([&] {
        test::waitOrThrow(client.rpc(QStringLiteral("qorApplicationGetSips"), server.url("/qor"), params));
    }),
        "ErrorResponse");
    EXPECT_EQ(server.lastRequest()["body"],
        R"({"id":"1","jsonrpc":"2.0","method":"qorApplicationGetSips","params":{"timestamp":"1700000000","loginType":"credentials","data":{"login":"x","password":"y"},"platform":"windows"}})");
}

TEST_F(ApiClientTest, StatusOutside2xxMapsToItsKind)
{
    // The codes 400, 401 and 403 share one kind, while 402, 405, 410, 501, 502 and 504 have none
    // of their own and come out as UnexpectedError.
    const std::vector<std::pair<int, std::string>> table = {
        { 400, "UnauthorizedRequest" },
        { 401, "UnauthorizedRequest" },
        { 402, "UnexpectedError" },
        { 403, "UnauthorizedRequest" },
        { 404, "NotFound" },
        { 405, "UnexpectedError" },
        { 408, "RequestTimeout" },
        { 409, "Conflict" },
        { 410, "UnexpectedError" },
        { 429, "TooManyRequests" },
        { 500, "InternalServerError" },
        { 501, "UnexpectedError" },
        { 502, "UnexpectedError" },
        { 503, "ServiceUnavailable" },
        { 504, "UnexpectedError" },
    };
    for (const auto &[status, kind] : table) {
        // A new client for each status starts without failures; a shared one would carry its count
        // on and go through the back-off from the second status.
        ApiClient client(fastOptions(recorder));
        server.script({ { "verb", "GET" }, { "path", "/api/calls/list" }, { "status", status },
            { "body", { { "message", "no" } } }, { "times", 1 } });
        // A failed get comes back as a response that holds the exception, whereas rpc throws it;
        // hence kindOf here and kindThrownBy for rpc.
        const ApiResponse response = test::waitOrThrow(client.get(server.url("/api/calls/list")));
        EXPECT_EQ(response.status(), ApiResponseStatus::error) << status;
        EXPECT_EQ(kindOf(response), kind) << status;
    }
}

TEST_F(ApiClientTest, TransportFailuresMapToTheirKindsAndNothingHangs)
{
    // A port that refuses: a server that listened and closed.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Read before closing, because a server that no longer listens reports port 0.
    const quint16 refusedPort = closed.serverPort();
    closed.close();

    ApiClientOptions options = fastOptions(recorder);
    // Bounds the request that is never answered further down, so that case costs about 300 ms.
    options.receiveTimeout = 300ms;
    ApiClient client(options);

    const ApiResponse refused
        = test::waitOrThrow(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/qor").arg(refusedPort))));
    EXPECT_EQ(kindOf(refused), "NoInternetConnection");
    EXPECT_EQ(refused.exception()->message(), NoInternetConnection().message());

    // A body that is not JSON and a connection cut in the middle of an answer give the same kind,
    // so a caller cannot tell them apart by it.
    server.script({ { "verb", "GET" }, { "path", "/api/x" }, { "rawBody", "<html>not json</html>" }, { "times", 1 } });
    EXPECT_EQ(kindOf(test::waitOrThrow(client.get(server.url("/api/x")))), "ServiceUnavailable");

    server.script({ { "verb", "GET" }, { "path", "/api/x" }, { "body", { { "a", 1 } } }, { "closeMidAnswer", true },
        { "times", 1 } });
    EXPECT_EQ(kindOf(test::waitOrThrow(client.get(server.url("/api/x")))), "ServiceUnavailable");

    // Here the connection succeeds and only the answer is missing, which is what separates
    // ReceiveTimeout from the ConnectTimeout of the next test.
    server.script({ { "verb", "GET" }, { "path", "/api/x" }, { "neverAnswer", true }, { "times", 1 } });
    EXPECT_EQ(kindOf(test::waitOrThrow(client.get(server.url("/api/x")))), "ReceiveTimeout");

    // rpc throws the same kinds.
    server.script({ { "method", "getClientIP" }, { "status", 503 }, { "times", 1 } });
    EXPECT_EQ(kindThrownBy([&] { test::waitOrThrow(client.rpc(QStringLiteral("getClientIP"), server.url("/qor"))); }),
        "ServiceUnavailable");
}

TEST_F(ApiClientTest, AServerThatNeverAcceptsIsAConnectTimeout)
{
    // A listener with a full accept queue: further connection attempts get no answer.
    QTcpServer silent;
    silent.setListenBacklogSize(0);
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Qt stops taking connections off the system's queue, so those made below stay in it and fill
    // it up.
    silent.pauseAccepting();
    // Holds the sockets until the test ends; closing them earlier could make room in the queue
    // again.
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, silent.serverPort());
        // The result is ignored on purpose: a socket that cannot connect within 200 ms means the
        // queue is already full.
        fillers.back()->waitForConnected(200);
    }

    ApiClientOptions options = fastOptions(recorder);
    options.connectTimeout = 300ms;
    ApiClient client(options);
    const ApiResponse response
        = test::waitOrThrow(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/qor").arg(silent.serverPort()))));
    EXPECT_EQ(kindOf(response), "ConnectTimeout");
    // The kind is its own, but its message is the one of RequestTimeout, so a user reads the same
    // text for both.
    EXPECT_EQ(response.exception()->message(), RequestTimeout().message());
}

TEST_F(ApiClientTest, AnUntrustedCertificateIsABadCertificate)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    // A self-signed certificate that no trust store knows.
    QTemporaryDir dir;
    QProcess openssl;
    // The key is written without a passphrase, so it can be loaded below without asking for one.
    // Both files live in the temporary directory and go away with it.
    openssl.start(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
            QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem")) });
    // This is also false when the program cannot be started, so a machine without openssl fails
    // here and not later with a confusing certificate error.
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const auto certificates = QSslCertificate::fromPath(dir.filePath(QStringLiteral("cert.pem")));
    ASSERT_EQ(certificates.size(), 1);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificates.front());
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    // Applies to the server's side, which therefore asks the client for no certificate. The
    // client's own check of the server is untouched and is what the test observes.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // This local server hides the fixture's simulator of the same name for the rest of the test.
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    ApiClient client(fastOptions(recorder));
    const ApiResponse response
        = test::waitOrThrow(client.get(QUrl(QStringLiteral("https://127.0.0.1:%1/qor").arg(server.serverPort()))));
    EXPECT_EQ(kindOf(response), "BadCertificate");
}

TEST_F(ApiClientTest, PostChecksTheBodyAndGetDoesNot)
{
    ApiClient client(fastOptions(recorder));
    // With neither a verb nor a limit given, the same array answers both the post and the get that
    // follows.
    server.script({ { "path", "/api/list" }, { "body", Json::array({ 1, 2 }) } });
    const ApiResponse posted = test::waitOrThrow(client.post(server.url("/api/list"), Json::object()));
    EXPECT_EQ(kindOf(posted), "UnexpectedError");
    // An answer refused for its shape counts as a failure, just like a bad status, and the
    // successful get below sets the count back to 0.
    EXPECT_EQ(client.errorCount(), 1);

    const ApiResponse got = test::waitOrThrow(client.get(server.url("/api/list")));
    ASSERT_TRUE(got.isCompleted());
    EXPECT_EQ(got.data(), Json::array({ 1, 2 }));
    EXPECT_EQ(client.errorCount(), 0);

    // An "error" member that is not an object fails post; a JSON-RPC error stays a completed response.
    server.script({ { "verb", "POST" }, { "path", "/api/e" }, { "body", { { "error", "text" } } }, { "times", 1 } });
    EXPECT_EQ(kindOf(test::waitOrThrow(client.post(server.url("/api/e"), Json::object()))), "UnexpectedError");
    server.script({ { "verb", "PUT" }, { "path", "/api/e" },
        { "body", { { "error", { { "code", 5 }, { "message", "m" } } } } }, { "times", 1 } });
    // A well-formed error object passes through put as ordinary data; rpc is the call that turns
    // one into an exception, as the next test shows.
    EXPECT_TRUE(test::waitOrThrow(client.put(server.url("/api/e"), Json::object())).isCompleted());
}

TEST_F(ApiClientTest, RpcThrowsErrorResponseForEveryErrorMemberWhateverItsCode)
{
    ApiClient client(fastOptions(recorder));
    // The null entry is a marker: it leaves the code member out of the error and does not send a
    // null.
    for (const Json code : { Json(-32000), Json(32404), Json(-32601), Json(nullptr) }) {
        Json error = { { "message", "Text too long" } };
        if (!code.is_null())
            error["code"] = code;
        server.script({ { "method", "getClientIP" }, { "error", error }, { "times", 1 } });
        try {
            test::waitOrThrow(client.rpc(QStringLiteral("getClientIP"), server.url("/qor")));
            // Records the failure without leaving the loop, so the remaining codes are still
            // tried.
            ADD_FAILURE() << "no throw for code " << code.dump();
        } catch (const ErrorResponse &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Text too long")) << code.dump();
        }
        EXPECT_EQ(client.errorCount(), 0) << "a refusal by the server is no transport failure";
    }

    // An error member without a text message is a body of the wrong shape.
    server.script({ { "method", "getClientIP" }, { "error", { { "code", 1 } } }, { "times", 1 } });
    try {
        test::waitOrThrow(client.rpc(QStringLiteral("getClientIP"), server.url("/qor")));
        ADD_FAILURE() << "no throw";
    } catch (...) {
        // The handler accepts whatever was thrown and lets ApiResponse::error name its kind, so
        // the check does not depend on the thrown type. The current exception is available just
        // while the handler runs.
        EXPECT_STREQ(ApiResponse::error(std::current_exception()).exception()->kindName(), "UnableToProcess");
    }
}

TEST_F(ApiClientTest, DeeplyNestedAnswersAreRefusedNotACrash)
{
    ApiClient client(fastOptions(recorder));
    for (const std::size_t depth : test::hostileDepths()) {
        const std::string deep = test::nestedArrays(depth);
        // A JSON-RPC error whose message nests, and a plain answer that nests.
        server.script({ { "verb", "POST" }, { "path", "/qor" },
            { "rawBody", R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":)" + deep + "}}" },
            { "times", 1 } });
        // The answer is refused as unreadable before its error member matters; a message that was
        // read but was no text would give UnableToProcess, as in the test above.
        EXPECT_EQ(
            kindThrownBy([&] { test::waitOrThrow(client.rpc(QStringLiteral("getClientIP"), server.url("/qor"))); }),
            "ServiceUnavailable")
            << depth;
        server.script(
            { { "verb", "GET" }, { "path", "/api/x" }, { "rawBody", test::nestedObjects(depth) }, { "times", 1 } });
        EXPECT_EQ(kindOf(test::waitOrThrow(client.get(server.url("/api/x")))), "ServiceUnavailable") << depth;
    }
    // The client goes on: the next ordinary answer is read.
    server.script({ { "verb", "GET" }, { "path", "/api/x" }, { "body", { { "a", 1 } } }, { "times", 1 } });
    EXPECT_EQ(kindOf(test::waitOrThrow(client.get(server.url("/api/x")))), "none");
}

TEST_F(ApiClientTest, HeadersStayOnTheirOwnClient)
{
    ApiClient first(fastOptions(recorder));
    ApiClient second(fastOptions(recorder));
    first.setHeaders({ { QStringLiteral("x-project-id"), QStringLiteral("5") } });
    // The name differs from the one above in case alone, so 6 has to replace 5 and not stand
    // beside it.
    first.setHeaders({ { QStringLiteral("X-Project-Id"), QStringLiteral("6") } });

    test::waitOrThrow(first.get(server.url("/api/a")));
    test::waitOrThrow(first.get(server.url("/api/b")));
    test::waitOrThrow(second.get(server.url("/api/c")));

    // Each call has ended before the next begins, so the positions 0, 1 and 2 belong to the paths
    // a, b and c. Whether those answers were successes does not matter here.
    const auto &requests = server.sim.receivedRequests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0]["headers"]["x-project-id"], "6");
    EXPECT_EQ(requests[1]["headers"]["x-project-id"], "6");
    EXPECT_FALSE(requests[2]["headers"].contains("x-project-id"));
    // Counted in the client's own list as well, because the server's record is looked up by name
    // and could hide a second copy.
    const int copies = std::count_if(first.headers().begin(), first.headers().end(),
        [](const auto &h) { return h.first.compare(QStringLiteral("x-project-id"), Qt::CaseInsensitive) == 0; });
    EXPECT_EQ(copies, 1);
}

TEST_F(ApiClientTest, BackOffWaitsBeforeSendingAndGrowsWithFailuresUpToThree)
{
    ApiClientOptions options = fastOptions(recorder);
    std::vector<qsizetype> receivedWhenWaitStarted;
    // Replaces the recorder's hook with one that also notes how many requests the server had seen
    // when the wait began. The vector is declared before the client and so outlives it.
    options.wait = [this, &receivedWhenWaitStarted](std::chrono::milliseconds delay) -> QCoro::Task<> {
        recorder->waits.push_back(delay);
        receivedWhenWaitStarted.push_back(server.sim.receivedRequests().size());
        co_return;
    };
    ApiClient client(options);
    // No limit is set, so this answer serves the first request and the four in the loop.
    server.script({ { "verb", "GET" }, { "path", "/api/missing" }, { "status", 404 } });

    // First request: no failure yet, no wait.
    EXPECT_EQ(kindOf(test::waitOrThrow(client.get(server.url("/api/missing")))), "NotFound");
    EXPECT_TRUE(recorder->waits.empty());
    EXPECT_EQ(client.errorCount(), 1);

    // Failures 2 to 4: bounds 2, 4, 6 (r in 0..2n-1), the counter stops at 3.
    recorder->nextRandom = 100; // the largest value the bound allows
    // The failure count before these four requests is 1, 2, 3 and 3.
    for (int i = 0; i < 4; ++i)
        test::waitOrThrow(client.get(server.url("/api/missing")));
    EXPECT_EQ(client.errorCount(), 3);
    EXPECT_EQ(recorder->bounds, (std::vector<int> { 2, 4, 6, 6 }));
    // The wait is the draw plus one second. The bounds 2, 4, 6 and 6 allow draws of at most 1, 3,
    // 5 and 5, which makes 2, 4, 6 and 6 seconds.
    EXPECT_EQ(recorder->waits, (std::vector<std::chrono::milliseconds> { 2s, 4s, 6s, 6s }));
    // Each wait began before its request reached the server.
    EXPECT_EQ(receivedWhenWaitStarted, (std::vector<qsizetype> { 1, 2, 3, 4 }));
    EXPECT_EQ(server.sim.receivedRequests().size(), 5);

    // One success resets the counter: the next request runs at once.
    recorder->nextRandom = 0;
    server.script({ { "verb", "GET" }, { "path", "/api/ok" }, { "body", Json::object() } });
    recorder->waits.clear();
    ASSERT_TRUE(test::waitOrThrow(client.get(server.url("/api/ok"))).isCompleted());
    // The count is still 3 when this request starts, so it waits once more; a draw of 0 gives the
    // shortest wait, one second.
    EXPECT_EQ(recorder->waits, (std::vector<std::chrono::milliseconds> { 1s }));
    EXPECT_EQ(client.errorCount(), 0);
    test::waitOrThrow(client.get(server.url("/api/ok")));
    // Still the one wait from before: the second success was sent without a delay.
    EXPECT_EQ(recorder->waits.size(), 1u);
}

TEST_F(ApiClientTest, CountersBelongToTheirClient)
{
    ApiClient failing(fastOptions(recorder));
    ApiClient healthy(fastOptions(recorder));
    test::waitOrThrow(failing.get(server.url("/api/none")));
    EXPECT_EQ(failing.errorCount(), 1);
    // This client has sent nothing, so its count could have moved only if the two shared it.
    EXPECT_EQ(healthy.errorCount(), 0);
}

TEST_F(ApiClientTest, DebugProxyOnlyAtTheAdminLevel)
{
    // A second simulator stands in for the HTTP proxy: it records the absolute-form request.
    InProcessSimulator proxy;
    const QString proxyAddress = QStringLiteral("127.0.0.1:%1").arg(proxy.sim.httpPort());

    // The proxy address is set at all three levels, so the level alone decides whether it is used.
    for (const DebugLevel level : { DebugLevel::admin, DebugLevel::user, DebugLevel::none }) {
        ApiClientOptions options = fastOptions(recorder);
        options.debugLevel = level;
        options.debugProxy = proxyAddress;
        ApiClient client(options);
        test::waitOrThrow(client.rpc(QStringLiteral("getClientIP"), server.url("/qor")));
    }
    // Of the three requests the admin one reached the proxy and the other two went straight to the
    // server. The proxy answers by itself and forwards nothing, so the two counts add up to three.
    EXPECT_EQ(proxy.sim.receivedRequests().size(), 1u);
    EXPECT_EQ(server.sim.receivedRequests().size(), 2u);
}

TEST_F(ApiClientTest, RequestTimeIsSecondsModuloSixtyAndMilliseconds)
{
    // The part after the dot is the count of milliseconds without leading zeros, not a decimal
    // fraction: 1045 is 1 s and 45 ms, so "1.45". Whole minutes drop out: 123007 is 123 s and 7
    // ms, and 123 modulo 60 is 3, so "3.7".
    const std::vector<std::pair<qint64, QString>> table = {
        { 1045, QStringLiteral("1.45") },
        { 250, QStringLiteral("0.250") },
        { 61005, QStringLiteral("1.5") },
        { 123007, QStringLiteral("3.7") },
        { 0, QStringLiteral("0.0") },
        { 59999, QStringLiteral("59.999") },
    };
    for (const auto &[elapsed, text] : table)
        EXPECT_EQ(ApiClient::requestTime(elapsed), text) << elapsed;
}

TEST_F(ApiClientTest, DestroyingAClientWithARequestInFlightEndsTheRequest)
{
    // Held by pointer so that the client can be destroyed in the middle of the test while its task
    // lives on.
    auto client = std::make_unique<ApiClient>(fastOptions(recorder));
    server.script({ { "verb", "GET" }, { "path", "/api/slow" }, { "neverAnswer", true } });
    auto task = client->get(server.url("/api/slow"));
    QDeadlineTimer deadline(5000);
    // Runs the event loop until the request has arrived, since destroying the client earlier would
    // not test a request in flight. After 5 seconds it gives up, and the assertion below ends the
    // test.
    while (server.sim.receivedRequests().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(server.sim.receivedRequests().size(), 1u);
    client.reset();
    // The task outlives its client and must still finish, with a kind of its own, and not wait for
    // an answer that never comes.
    EXPECT_EQ(kindOf(test::waitOrThrow(std::move(task))), "RequestCancelled");
}
