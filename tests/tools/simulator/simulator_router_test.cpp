// The simulator's routers, data folders and scripts, called in-process.
#include "env_values.h"
#include "services/helpers/crypto_helper.h"
#include "tools/simulator/in_process_simulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;
using simulator::HttpRequest;
using simulator::Json;

namespace
{

// Hands the request straight to the simulator, with no socket between. Parsing runs with
// exceptions off, so a body that is not JSON gives a discarded value instead of a throw; the calls
// that look only at the status depend on that.
Json call(simulator::Simulator &sim, const QString &path, const QByteArray &body, int *status = nullptr,
    const QByteArray &verb = "POST")
{
    HttpRequest request;
    request.method = verb;
    request.path = path;
    request.body = body;
    const auto response = sim.handle(request);
    if (status)
        *status = response.status;
    return Json::parse(response.body.toStdString(), nullptr, false);
}

Json rpc(simulator::Simulator &sim, const QString &path, const std::string &method, const Json &params = Json::object())
{
    const Json envelope = { { "id", "1" }, { "jsonrpc", "2.0" }, { "method", method }, { "params", params } };
    return call(sim, path, QByteArray::fromStdString(envelope.dump()));
}

// Takes the digest, not the plain password. The timestamp must be the one the digest was made
// with, or the two no longer belong together.
Json signInParams(const QString &login, const QString &digest, const QString &timestamp)
{
    return { { "timestamp", timestamp.toStdString() }, { "loginType", "credentials" },
        { "data", { { "login", login.toStdString() }, { "password", digest.toStdString() } } },
        { "platform", "windows" } };
}

} // namespace

TEST(SimulatorRouter, AnswersJsonRpcAndItsErrors)
{
    test::InProcessSimulator server;
    EXPECT_EQ(rpc(server.sim, "/qor", "getClientIP"),
        Json::parse(R"({"jsonrpc":"2.0","result":"127.0.0.1, 127.0.0.1","id":"1"})"));
    // The three errors follow how far the request gets: a well-formed call to an unknown method
    // gives -32601, text that does not parse gives -32700, and valid JSON without a method gives
    // -32600.
    EXPECT_EQ(rpc(server.sim, "/qor", "noSuchMethod")["error"]["code"], -32601);
    EXPECT_EQ(call(server.sim, "/qor", "{not json")["error"]["code"], -32700);
    EXPECT_EQ(call(server.sim, "/qor", R"({"id":"1","jsonrpc":"2.0"})")["error"]["code"], -32600);
    int status = 0;
    // The path exists but takes no GET, hence 405; the unknown path below gives 404 for the same
    // verb.
    call(server.sim, "/qor", "", &status, "GET");
    EXPECT_EQ(status, 405);
    call(server.sim, "/nowhere", "", &status, "GET");
    EXPECT_EQ(status, 404);
}

TEST(SimulatorRouter, ServesMethodsAndRestAnswersFromItsDataFolder)
{
    test::InProcessSimulator server;
    const Json departments = rpc(server.sim, "/v3", "getDepartments")["result"];
    ASSERT_EQ(departments.size(), 2u);
    EXPECT_EQ(departments[0]["name"], "Support");
    const Json staff = rpc(server.sim, "/v3", "getProjectStaffList")["result"];
    EXPECT_GE(staff.size(), 3u);
    const Json clients = call(server.sim, "/minicrm/contacts", "", nullptr, "GET");
    // Several pages of clients: the first holds fifty of them.
    EXPECT_GT(clients["hydra:totalItems"].get<size_t>(), 100u);
    EXPECT_EQ(clients["hydra:member"].size(), 50u);
}

TEST(SimulatorRouter, ALaterDataFolderAddsAndOverridesNames)
{
    QTemporaryDir extra;
    // The file's place names what it answers: rpc/vrok/getOpenDialogs.json serves getOpenDialogs
    // on /vrok, and its content becomes the "result" as it stands.
    ASSERT_TRUE(QDir(extra.path()).mkpath(QStringLiteral("rpc/vrok")));
    QFile method(extra.filePath(QStringLiteral("rpc/vrok/getOpenDialogs.json")));
    ASSERT_TRUE(method.open(QIODevice::WriteOnly));
    method.write(R"([{"id": "golden"}])");
    // Closing flushes the text to disk, which must happen before start() reads the folder.
    method.close();

    simulator::Simulator sim;
    simulator::Simulator::Options options;
    options.portBase = 0;
    // Order matters: the extra folder is listed last, and its answer is the one expected below.
    options.dataFolders << QStringLiteral(TELVANA_SIMULATOR_DATA_DIR) << extra.path();
    ASSERT_TRUE(sim.start(options)) << sim.errorString().toStdString();
    EXPECT_EQ(rpc(sim, "/vrok", "getOpenDialogs")["result"][0]["id"], "golden");

    QFile broken(extra.filePath(QStringLiteral("broken.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{");
    broken.close();
    // The same options now lead to a folder with an unparsable file. A fresh simulator has to
    // refuse to start and name that file, rather than skip it and serve the rest.
    simulator::Simulator refusing;
    EXPECT_FALSE(refusing.start(options));
    EXPECT_TRUE(refusing.errorString().contains(QStringLiteral("broken.json")));
}

TEST(SimulatorRouter, SignInChecksThePasswordDigest)
{
    test::InProcessSimulator server;
    const QString timestamp = QStringLiteral("1700000000");
    const QString realm = QString::fromUtf8(env_values::sipRealm);
    // This digest covers login, password, realm and timestamp. The same timestamp travels in the
    // request, so the simulator can work out the value to compare with.
    const QString sipDigest = getSIPEncodedPassword("anna.petrova", "demo-password", realm, timestamp);

    const Json accounts = rpc(
        server.sim, "/qor", "qorApplicationGetSips", signInParams("anna.petrova", sipDigest, timestamp))["result"];
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0]["sipForQor"], Json::array({ "anna_1001", "anna_1002" }));
    EXPECT_EQ(accounts[0]["host"], "Northwind Support");

    // Differs from the accepted digest in the password alone, so the refusal can have no other
    // cause.
    const QString wrong = getSIPEncodedPassword("anna.petrova", "guess", realm, timestamp);
    EXPECT_EQ(rpc(server.sim, "/qor", "qorApplicationGetSips",
                  signInParams("anna.petrova", wrong, timestamp))["error"]["message"],
        "Authorization error");

    // The second step uses another digest, made from password and timestamp without login or
    // realm. The two kinds are not interchangeable between the methods.
    Json auth = signInParams("anna.petrova", getPAEncodedPassword("demo-password", timestamp), timestamp);
    // Names the second of the account's two SIP logins, so the first result must be the password
    // of 1002, not that of the first login in the account.
    auth["sips"] = Json::array({ "anna_1002" });
    EXPECT_EQ(rpc(server.sim, "/qor", "qorApplicationAuthSips", auth)["result"][0]["qorPassword"], "demo-sip-1002");
}

TEST(SimulatorRouter, ScriptsAnswerForTheirCountThenTheMethodAnswersAgain)
{
    test::InProcessSimulator server;
    server.script({ { "method", "getClientIP" }, { "result", "10.0.0.1" }, { "times", 2 } });
    EXPECT_EQ(rpc(server.sim, "/qor", "getClientIP")["result"], "10.0.0.1");
    EXPECT_EQ(rpc(server.sim, "/qor", "getClientIP")["result"], "10.0.0.1");
    EXPECT_EQ(rpc(server.sim, "/qor", "getClientIP")["result"], "127.0.0.1, 127.0.0.1");

    // The latest script wins; a script for another endpoint does not match.
    server.script({ { "method", "getDepartments" }, { "path", "/v3" },
        { "error", { { "code", -32000 }, { "message", "first" } } } });
    server.script({ { "method", "getDepartments" }, { "path", "/v3" },
        { "error", { { "code", -32000 }, { "message", "second" } } } });
    EXPECT_EQ(rpc(server.sim, "/v3", "getDepartments")["error"]["message"], "second");

    const Json requests = server.control("GET", "requests");
    // Three getClientIP calls and one getDepartments. Calls answered by a script are recorded too,
    // while the script and control calls are not counted.
    EXPECT_EQ(requests["requests"].size(), 4u);
    server.control("POST", "reset");
    // The reset drops scripts and record together: the data folder's two departments replace the
    // scripted error, and the record restarts, so this one call is its whole content.
    EXPECT_EQ(rpc(server.sim, "/v3", "getDepartments")["result"].size(), 2u);
    EXPECT_EQ(server.control("GET", "requests")["requests"].size(), 1u);
}
