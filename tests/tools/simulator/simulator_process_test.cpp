// The telvana-simulator process that the CTest fixture started, over loopback.
#include "api/api_client.h"
#include "api/api_exceptions.h"
#include "support/await.h"
#include "tools/simulator/simulator_ports.h"

#include <QSignalSpy>
#include <QWebSocket>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// The wait hook finishes at once, so wherever the client awaits it for a delay the test spends no
// real time.
ApiClientOptions quietOptions()
{
    ApiClientOptions options;
    options.debugLevel = DebugLevel::none;
    options.wait = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
    return options;
}

class SimulatorProcess : public ::testing::Test
{
protected:
    // The process outlives a single test, so its state is reset before each one; otherwise
    // recorded requests and leftover scripts would leak into the next test. A fatal failure here
    // keeps the test body from running, so the body can rely on the ports.
    void SetUp() override
    {
        const auto read = test::readSimulatorPorts();
        ASSERT_TRUE(read.has_value()) << "no ports in " << test::simulatorPortsFile().toStdString();
        ports = *read;
        ASSERT_TRUE(test::waitOrThrow(client.post(ports.httpUrl("/_control/reset"), Json::object())).isCompleted());
    }

    // A verb other than "GET" is sent as a POST, and a GET drops the body. The check is EXPECT
    // because ASSERT needs a function that returns void.
    Json control(const QByteArray &verb, const QString &route, const Json &body = Json::object())
    {
        const QUrl url = ports.httpUrl(QStringLiteral("/_control/") + route);
        const ApiResponse response
            = verb == "GET" ? test::waitOrThrow(client.get(url)) : test::waitOrThrow(client.post(url, body));
        EXPECT_TRUE(response.isCompleted());
        return response.data();
    }

    test::SimulatorPorts ports;
    ApiClient client { quietOptions() };
};

} // namespace

TEST_F(SimulatorProcess, AnswersJsonRpcAndRecordsTheRequest)
{
    const ApiResponse response = test::waitOrThrow(client.rpc(QStringLiteral("getClientIP"), ports.httpUrl("/qor")));
    EXPECT_EQ(response.data()["result"], "127.0.0.1, 127.0.0.1");

    const Json requests = control("GET", QStringLiteral("requests?method=getClientIP"))["requests"];
    // The count is exactly one because SetUp emptied the record and the query asks for this method
    // alone. ASSERT protects the index below.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/qor");
    // Compared as text, so key order, spacing and the empty params object sent by default are all
    // part of the check.
    EXPECT_EQ(requests[0]["body"], R"({"id":"1","jsonrpc":"2.0","method":"getClientIP","params":{}})");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // header begins with this prefix.
    EXPECT_EQ(requests[0]["headers"]["user-agent"].get<std::string>().rfind("JsSIP ", 0), 0u);
}

TEST_F(SimulatorProcess, ScriptedErrorsReachTheCallerAsTheirKinds)
{
    control("POST", QStringLiteral("script"),
        { { "method", "getClientIP" }, { "error", { { "code", -32000 }, { "message", "Unauthorized ip" } } },
            { "times", 1 } });
    try {
        test::waitOrThrow(client.rpc(QStringLiteral("getClientIP"), ports.httpUrl("/qor")));
        // Reached only when the call returns normally. Another exception type would pass the catch
        // below and fail the test by itself.
        ADD_FAILURE() << "no throw";
    } catch (const ErrorResponse &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unauthorized ip"));
    }
    control("POST", QStringLiteral("script"),
        { { "verb", "GET" }, { "path", "/api/calls/list" }, { "status", 429 }, { "times", 1 } });
    const ApiResponse limited = test::waitOrThrow(client.get(ports.httpUrl("/api/calls/list")));
    // Unlike the JSON-RPC error above, which is thrown, the HTTP status comes back inside the
    // response as its exception.
    EXPECT_STREQ(limited.exception()->kindName(), "TooManyRequests");
}

TEST_F(SimulatorProcess, PushesAnEventOnAChannel)
{
    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    // Both spies are attached before open(), so no signal can be missed.
    QSignalSpy received(&socket, &QWebSocket::textMessageReceived);
    socket.open(ports.wsUrl("/notify/4021"));
    ASSERT_TRUE(connected.wait(5000));

    const Json channels = control("GET", QStringLiteral("channels"))["channels"];
    EXPECT_NE(std::find(channels.begin(), channels.end(), Json("/notify/4021")), channels.end());

    const Json event = { { "event", "newMessage" }, { "dialogId", "dlg-5001" } };
    // "delivered" counts receiving sockets. The channel matches without its leading slash, so
    // "notify/4021" reaches the socket on /notify/4021, while the push to /chat/4021 finds nobody
    // and gives 0.
    EXPECT_EQ(
        control("POST", QStringLiteral("push"), { { "channel", "notify/4021" }, { "message", event } })["delivered"],
        1);
    EXPECT_EQ(
        control("POST", QStringLiteral("push"), { { "channel", "/chat/4021" }, { "message", event } })["delivered"], 0);
    // The message may have arrived while the control calls ran. wait() sees only signals emitted
    // after it starts, so the count is looked at first.
    ASSERT_TRUE(received.count() > 0 || received.wait(5000));
    EXPECT_EQ(Json::parse(received.at(0).at(0).toString().toStdString()), event);
    socket.close();
}
