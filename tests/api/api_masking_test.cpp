// Credentials never reach a log line in the clear.
#include "api/api_client.h"
#include "api/secret_mask.h"
#include "support/await.h"
#include "support/deep_json.h"
#include "tools/simulator/in_process_simulator.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace telvana;

namespace
{

// The values differ from each other, so a failure tells which field leaked. The first eight and
// the last one sit in dataWithSecrets(), the others in headers and query strings. A new credential
// in the test data needs an entry here, since expectNoSecret() looks for nothing else.
const std::vector<std::string> secrets = {
    "s3cr3t-pass",
    "sip-pass",
    "turn-pass",
    "api-token",
    "kong-key",
    "oauth-code",
    "bearer-token",
    "U2V0dGluZ3M=",
    "header-auth",
    "header-key",
    "header-apikey",
    "query-key",
    "query-code",
    "nested-pass",
};

// Key names vary in case, and one password lies in an object inside an array inside an object. The
// key "code" occurs twice on purpose: as text it must be masked, as the number -32000 it must
// stay.
Json dataWithSecrets()
{
    return Json::parse(R"({
        "timestamp": "1700000000",
        "data": {"login": "anna", "Password": "s3cr3t-pass"},
        "qorPassword": "sip-pass",
        "user": {"TURNPASSWORD": "turn-pass", "apiToken": "api-token", "kongAuthKey": "kong-key",
                 "list": [{"password": "nested-pass"}]},
        "code": "oauth-code",
        "token": "bearer-token",
        "settings": "U2V0dGluZ3M=",
        "apitoken": null,
        "error": {"code": -32000, "message": "kept"}
    })");
}

// Proves absence only: an empty line passes as well, so whatever must remain in a line needs a
// check of its own.
void expectNoSecret(const QString &line)
{
    for (const std::string &secret : secrets)
        EXPECT_FALSE(line.contains(QString::fromStdString(secret))) << secret << " in " << line.toStdString();
}

} // namespace

TEST(ApiMasking, RequestAndResponseLinesMaskEverySecretAtAnyDepthAndCase)
{
    // Credential parameters stand between ordinary ones, so masking has to work on each parameter
    // and leave from=2024 readable.
    const QUrl url(
        QStringLiteral("http://127.0.0.1:18080/api/calls/list?from=2024&AUTH-KEY=query-key&code=query-code&x=1"));
    const Json data = dataWithSecrets();
    const QString request = ApiClient::requestLine(QStringLiteral("post"), url, &data);
    const QString response = ApiClient::responseLine(QStringLiteral("post"), url, &data, 1045);
    // Both lines are built from the same address and body, so the same rules must hold for each.
    for (const QString &line : { request, response }) {
        expectNoSecret(line);
        // Shows that the body is still printed and not simply dropped to hide its secrets.
        EXPECT_TRUE(line.contains(QStringLiteral("\"login\":\"anna\""))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("from=2024"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("AUTH-KEY=***"))) << line.toStdString();
        // A JSON-RPC error's numeric code stays readable; an absent value stays null.
        EXPECT_TRUE(line.contains(QStringLiteral("\"code\":-32000"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("\"apitoken\":null"))) << line.toStdString();
    }
    EXPECT_TRUE(request.startsWith(QStringLiteral("post >> url:http://127.0.0.1:18080/api/calls/list?")))
        << request.toStdString();
    EXPECT_TRUE(response.contains(QStringLiteral(" time:1.45 data:"))) << response.toStdString();
}

TEST(ApiMasking, DeeplyNestedValuesAreMaskedWithoutRecursion)
{
    // Values built in code can nest without limit; masking and the masked text
    // stay bounded, secrets at the top are still masked.
    for (const std::size_t depth : test::hostileDepths()) {
        // Objects and arrays are walked differently, so each depth is tried with both.
        for (const bool objects : { false, true }) {
            Json deep = Json { { "password", "s3cr3t-pass" } };
            // Wraps the value from the inside out, one level per round. Moving matters: a copy
            // would duplicate the whole nest in each round and would itself recurse through every
            // level.
            for (std::size_t i = 0; i < depth; ++i) {
                Json outer = objects ? Json::object() : Json::array();
                if (objects)
                    outer["a"] = std::move(deep);
                else
                    outer.push_back(std::move(deep));
                deep = std::move(outer);
            }
            // This token lies at the top, next to the deep value, so it must be masked even though
            // the nest beside it is cut off.
            Json data = { { "token", "bearer-token" } };
            data["message"] = std::move(deep);
            const QString text = SecretMask::jsonText(data);
            expectNoSecret(text);
            // The marker is expected for every depth tried, so test::hostileDepths() may only hold
            // depths that pass the limit of 512 levels.
            EXPECT_TRUE(text.contains(QStringLiteral("(nested deeper than 512 levels)"))) << depth;
            // 512 levels of {"a":} take 6 characters each, about 3072 in all, and arrays take 2
            // each, so the bound leaves room while still failing if the full depth were printed.
            EXPECT_LT(text.size(), 10000) << depth;
        }
    }
    // Shallow values keep their whole shape.
    const Json shallow = Json::parse(R"({"a":[{"b":[1,{"password":"x","c":null}]}],"d":{}})");
    // The exact text shows that only the password changes; the number, the null and the empty
    // object stay as they were.
    EXPECT_EQ(SecretMask::maskJson(shallow).dump(), R"({"a":[{"b":[1,{"password":"***","c":null}]}],"d":{}})");
}

TEST(ApiMasking, HeadersLineMasksCredentialHeadersWhateverTheCase)
{
    // Names keep their spelling and order while credential values become ***. The project id is no
    // credential and stays readable.
    const QString line
        = ApiClient::headersLine({ { QStringLiteral("Authorization"), QStringLiteral("Bearer header-auth") },
            { QStringLiteral("AUTH-KEY"), QStringLiteral("header-key") },
            { QStringLiteral("apikey"), QStringLiteral("header-apikey") },
            { QStringLiteral("x-project-id"), QStringLiteral("4021") } });
    expectNoSecret(line);
    EXPECT_EQ(line,
        QStringLiteral("setHeaders: headers:{Authorization: ***, AUTH-KEY: ***, apikey: ***, x-project-id: 4021}"));
}

TEST(ApiMasking, FreeTextKeepsNoBearerTokenNorQuerySecret)
{
    // The sentence holds a query parameter, a bearer token and a piece of JSON. As a whole it is
    // neither a URL nor JSON, so the secrets have to be found within running text.
    const QString text
        = SecretMask::maskText(QStringLiteral("Error transferring http://h/api?auth-key=query-key - Authorization: "
                                              "Bearer bearer-token {\"password\": \"s3cr3t-pass\"}"));
    expectNoSecret(text);
}

// The error line that the client really writes (the application log's console
// output) holds no credential of the request.
TEST(ApiMasking, ARealErrorLineOfTheClientHoldsNoCredential)
{
    test::InProcessSimulator server;
    ApiClientOptions options;
    options.debugLevel = DebugLevel::none;
    // Replaces waiting with a coroutine that finishes at once, so pauses requested through this
    // option cost the test no time.
    options.wait = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
    ApiClient client(options);
    client.setHeaders({ { QStringLiteral("auth-key"), QStringLiteral("header-key") } });
    // The scripted 500 forces the error path, which ends in InternalServerError below.
    server.script({ { "verb", "POST" }, { "path", "/api/calls/list" }, { "status", 500 } });

    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    // Flushes first, so that text buffered earlier still goes to the real stderr and not into the
    // capture.
    std::fflush(stderr);
    // Keeps a second descriptor for the real stderr, since dup2 is about to replace the standard
    // one. Redirecting the descriptor catches output whichever library writes it.
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    const ApiResponse response = test::waitOrThrow(client.post(
        QUrl(server.url(QStringLiteral("/api/calls/list")).toString() + QStringLiteral("?auth-key=query-key")),
        dataWithSecrets()));
    // Has to come before the descriptor is restored; otherwise buffered log text would miss the
    // file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    EXPECT_STREQ(response.exception()->kindName(), "InternalServerError");
    // Opens the file again by name to read from its start: the capture handle shares its offset
    // with the redirected stderr and stands behind the written text. The capture object must live
    // until then, because it removes its file when destroyed.
    QFile written(capture.fileName());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(written.readAll());
    expectNoSecret(logged);
    // The request reached the server with its credentials: only the log hides them.
    EXPECT_NE(server.lastRequest()["body"].get<std::string>().find("s3cr3t-pass"), std::string::npos);
    // An empty capture is accepted; the prefix is only required when something was written to
    // stderr.
    if (!logged.isEmpty())
        EXPECT_TRUE(logged.contains(QStringLiteral("post >> url:"))) << logged.toStdString();
    std::printf("captured log:\n%s\n", qPrintable(logged));
}

TEST(ApiClientLines, BodyErrorLineLevelFollowsTheCode)
{
    struct Case {
        Json error;
        bool debug;
        QString text;
    };
    // Only the numeric codes -32000 and 32404 give a debug line, which prints the whole error
    // object. Another code, a missing code or the same digits as text give a normal line with just
    // the message.
    const std::vector<Case> cases = {
        { Json::parse(R"({"code":-32000,"message":"gone"})"), true,
            R"(post error ignored:{"code":-32000,"message":"gone"})" },
        { Json::parse(R"({"code":32404,"message":"none"})"), true,
            R"(post error ignored:{"code":32404,"message":"none"})" },
        { Json::parse(R"({"code":-32601,"message":"Method not found"})"), false, "post error:Method not found" },
        { Json::parse(R"({"message":"no code"})"), false, "post error:no code" },
        { Json::parse(R"({"code":"-32000","message":"code as text"})"), false, "post error:code as text" },
    };
    for (const Case &c : cases) {
        const auto line = ApiClient::bodyErrorLine(QStringLiteral("post"), c.error);
        EXPECT_EQ(line.debugLevel, c.debug) << c.error.dump();
        EXPECT_EQ(line.text, c.text) << c.error.dump();
    }
    // Because an ignored error is printed whole, its fields must be masked too. The verb comes
    // from the first argument.
    EXPECT_EQ(ApiClient::bodyErrorLine(QStringLiteral("put"), Json::parse(R"({"code":-32000,"password":"x"})")).text,
        QStringLiteral(R"(put error ignored:{"code":-32000,"password":"***"})"));
}
