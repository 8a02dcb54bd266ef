// What the demo data gives a newcomer, read through the application's own
// record readers: every dialog the demo opens with has a history, and so on.
#include "env_values.h"
#include "models/account.h"
#include "models/messenger_dialog.h"
#include "models/messenger_dialog_chat.h"
#include "models/settings.h"
#include "services/helpers/crypto_helper.h"
#include "tools/simulator/in_process_simulator.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace telvana;
using simulator::HttpRequest;
using simulator::Json;

namespace
{

// Wraps the parameters in a JSON-RPC envelope and gives it to the simulator without a socket. With
// the last argument of parse false, a body that is not JSON yields a discarded value instead of an
// exception, so a check such as contains("result") fails in the test itself.
Json rpc(simulator::Simulator &sim, const QString &path, const std::string &method, const Json &params = Json::object())
{
    const Json envelope = { { "id", "1" }, { "jsonrpc", "2.0" }, { "method", method }, { "params", params } };
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.body = QByteArray::fromStdString(envelope.dump());
    return Json::parse(sim.handle(request).body.toStdString(), nullptr, false);
}

// `query` is a ready query string, such as "itemsPerPage=50&page=1". The answer is parsed without
// exceptions, as in rpc().
Json contacts(simulator::Simulator &sim, const QString &query)
{
    HttpRequest request;
    request.method = "GET";
    request.path = QStringLiteral("/minicrm/contacts");
    request.query = QUrlQuery(query);
    request.headers.append(std::make_pair(QByteArray("Authorization"), QByteArray("Bearer demo")));
    return Json::parse(sim.handle(request).body.toStdString(), nullptr, false);
}

} // namespace

TEST(SimulatorDemoData, EveryDialogTheDemoOpensWithHasAHistory)
{
    test::InProcessSimulator server;
    const Json opened = rpc(server.sim, "/vrok", "getOpenedDialogsByManager", { { "managerId", "vrok-anna-4021" } });
    ASSERT_TRUE(opened.contains("result")) << opened.dump();
    ASSERT_EQ(opened["result"].size(), 2u);
    for (const Json &entry : opened["result"]) {
        const MessengerDialog dialog = MessengerDialog::fromJson(entry);
        SCOPED_TRACE(dialog.id.toStdString());
        // The limit of 25 must be enough for the whole history of each demo dialog, since
        // isLastMessages is expected to be true below.
        const Json page = rpc(server.sim, "/vrok", "getClientHistoryMessages",
            { { "dialogId", dialog.id.toStdString() }, { "managerId", "vrok-anna-4021" }, { "limit", 25 } });
        ASSERT_TRUE(page.contains("result")) << page.dump();
        MessengerDialogChat chat;
        // The application's reader throws on a page it cannot take; caught here, that becomes a
        // failure with the page printed.
        ASSERT_NO_THROW(chat = MessengerDialogChat::fromJson(page["result"], dialog.id)) << page.dump();
        ASSERT_FALSE(chat.messages.isEmpty());
        EXPECT_EQ(chat.client, dialog.userName);
        EXPECT_TRUE(chat.isLastMessages);
        // The list's last message is the history's newest.
        EXPECT_EQ(chat.messages.first().text, dialog.lastMessage);
    }
}

TEST(SimulatorDemoData, ADialogWithoutMessagesAnswersAWholeEmptyPage)
{
    test::InProcessSimulator server;
    const Json page = rpc(server.sim, "/vrok", "getClientHistoryMessages",
        { { "dialogId", "dlg-unheard-of" }, { "managerId", "vrok-anna-4021" } });
    MessengerDialogChat chat;
    // A dialog id the simulator does not know must still get a page the reader accepts, with its
    // fields present and no messages in it.
    ASSERT_NO_THROW(chat = MessengerDialogChat::fromJson(page["result"], QStringLiteral("dlg-unheard-of")))
        << page.dump();
    EXPECT_TRUE(chat.messages.isEmpty());
    EXPECT_TRUE(chat.isLastMessages);
}

TEST(SimulatorDemoData, TheClientsPagesListEveryClientOnce)
{
    test::InProcessSimulator server;
    QSet<qint64> ids;
    QSet<QString> names;
    QSet<QString> phones;
    // `listed` counts every row while the sets drop repeats. If all of them equal the total, no
    // client was left out and no id, name or phone came twice.
    size_t listed = 0;
    size_t total = 0;
    int page = 1;
    // The bound stops the loop if the next link never goes away; the page would then be 10 and
    // fail the check below.
    for (; page < 10; ++page) {
        const Json answer = contacts(server.sim, QStringLiteral("itemsPerPage=50&page=%1").arg(page));
        ASSERT_TRUE(answer.contains("hydra:member")) << answer.dump();
        total = answer["hydra:totalItems"].get<size_t>();
        for (const Json &client : answer["hydra:member"]) {
            listed++;
            ids.insert(client["id"].get<qint64>());
            names.insert(QString::fromStdString(client["fullName"].get<std::string>()));
            for (const Json &direction : client["contactDirections"]) {
                if (direction["type"] == "phone")
                    phones.insert(QString::fromStdString(direction["value"].get<std::string>()));
            }
        }
        // Leaving by break keeps `page` at the last page that has clients. With 50 to a page, 3
        // pages mean 101 to 150 clients.
        if (!answer["hydra:view"].contains("hydra:next"))
            break;
    }
    EXPECT_EQ(page, 3);
    EXPECT_GT(total, 100u);
    EXPECT_EQ(listed, total);
    EXPECT_EQ(size_t(ids.size()), total);
    EXPECT_EQ(size_t(names.size()), total);
    EXPECT_EQ(size_t(phones.size()), total);
    // A page past the last one is empty.
    EXPECT_TRUE(contacts(server.sim, QStringLiteral("itemsPerPage=50&page=4"))["hydra:member"].empty());
}

TEST(SimulatorDemoData, ASearchByAFirstNameFindsThatClientOnce)
{
    test::InProcessSimulator server;
    // Two first names and one full name: each has to match a single client, both in the total and
    // on the page itself.
    for (const char *name : { "Olivia", "Marcus", "Amelia Adler" }) {
        SCOPED_TRACE(name);
        const Json answer
            = contacts(server.sim, QStringLiteral("itemsPerPage=50&page=1&search=") + QLatin1String(name));
        EXPECT_EQ(answer["hydra:totalItems"], 1u) << answer.dump();
        EXPECT_EQ(answer["hydra:member"].size(), 1u);
    }
}

namespace
{

// A simulator of the demo data on free ports keeping its state in `folder`.
std::unique_ptr<simulator::Simulator> keeping(const QString &folder, bool reset = false)
{
    // Held by pointer so that the caller's block decides when it ends: the next simulator on the
    // same folder is started only after this one is destroyed.
    auto sim = std::make_unique<simulator::Simulator>();
    simulator::Simulator::Options options;
    options.portBase = 0;
    options.dataFolders << QStringLiteral(TELVANA_SIMULATOR_DATA_DIR);
    options.stateFolder = folder;
    options.resetState = reset;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(sim->start(options)) << sim->errorString().toStdString();
    return sim;
}

// Signs in as the demo user and returns the list of accounts. The digest is made from the login,
// password, realm and timestamp, so the request has to carry the same timestamp that went into it.
Json signIn(simulator::Simulator &sim)
{
    const QString timestamp = QStringLiteral("1700000000");
    const QString digest
        = getSIPEncodedPassword("anna.petrova", "demo-password", QString::fromUtf8(env_values::sipRealm), timestamp);
    return rpc(sim, "/qor", "qorApplicationGetSips",
        { { "timestamp", timestamp.toStdString() }, { "loginType", "credentials" },
            { "data", { { "login", "anna.petrova" }, { "password", digest.toStdString() } } },
            { "platform", "windows" } })["result"];
}

// A null body, the default, is left out altogether, as a GET needs; any other is sent as JSON.
HttpRequest restRequest(const QByteArray &verb, const QString &path, const Json &body = Json())
{
    HttpRequest request;
    request.method = verb;
    request.path = path;
    request.headers.append(std::make_pair(QByteArray("Authorization"), QByteArray("Bearer demo")));
    if (!body.is_null())
        request.body = QByteArray::fromStdString(body.dump());
    return request;
}

// The body goes as it is, without rpc()'s envelope, and defaults to an empty object, so these
// calls always carry JSON.
Json control(simulator::Simulator &sim, const QString &route, const Json &body = Json::object())
{
    return Json::parse(
        sim.handle(restRequest("POST", QStringLiteral("/_control/") + route, body)).body.toStdString(), nullptr, false);
}

} // namespace

TEST(SimulatorDemoData, WithAStateFolderWhatTheServiceKeepsSurvivesARestart)
{
    QTemporaryDir folder;
    Settings settings = Settings::defaultState();
    // A language set explicitly, so that the copy read after the restart can be recognised by it.
    settings.applicationSettings.lang = QStringLiteral("uk");
    const std::string cloudCopy = settings.toBase64().toStdString();
    // Kept outside the blocks because both later runs look the client up by this id.
    qint64 created = 0;
    {
        // Each block is one run of the service: its end destroys the simulator, and the next block
        // starts another on the same folder. This first run makes the changes the others look for.
        auto sim = keeping(folder.path());
        // A fresh state: no cloud copy, the demo's dialogs and clients.
        ASSERT_EQ(signIn(*sim).size(), 1u);
        // Must come before saveSettings, as it shows that the copy found after the restart was put
        // there by this test.
        EXPECT_FALSE(signIn(*sim)[0].contains("settings"));
        EXPECT_EQ(rpc(*sim, "/qor", "saveSettings",
                      { { "login", "anna.petrova" }, { "platform", "windows" }, { "settings", cloudCopy },
                          { "lang", "uk" } })["result"],
            true);
        const Json client = Json::parse(
            sim->handle(restRequest("POST", QStringLiteral("/minicrm/contacts"),
                            { { "fullName", "Kept Client" }, { "projectId", 4021 },
                                { "contactDirections",
                                    Json::array({ { { "type", "phone" }, { "value", "+15550100101" } } }) } }))
                .body.toStdString());
        created = client["id"].get<qint64>();
        // Takes one dialog off the queue and gives it to the manager. The next run checks both
        // sides: the dialog is among the opened ones and the queue is one shorter.
        EXPECT_EQ(rpc(*sim, "/vrok", "assignFreeDialogToManager",
                      { { "managerId", "vrok-anna-4021" } })["result"]["dialogId"],
            "dlg-queue-1");
        control(*sim, QStringLiteral("callRecord"),
            { { "caller", "1001" }, { "dst", "colleague_2001" }, { "disposition", "ANSWERED" }, { "billsec", 7 },
                { "call_type", "internal" } });
        // An incoming SMS opens a dialog whose id is "sms-" and the digits of the phone, here
        // sms-15550100199.
        control(*sim, QStringLiteral("sms/incoming"), { { "phone", "+15550100199" }, { "text", "Kept SMS" } });
    }
    {
        // Nothing is reported or saved in this run before the checks, so what they find has to
        // come from the state folder.
        auto sim = keeping(folder.path());
        const Json accounts = signIn(*sim);
        ASSERT_EQ(accounts.size(), 1u);
        ASSERT_TRUE(accounts[0].contains("settings"));
        // Read through the application's own account reader, which shows that the saved copy can
        // still be decoded and not only that the field exists.
        EXPECT_EQ(Account::fromJson(accounts[0]).settings->applicationSettings.lang, QStringLiteral("uk"));
        const Json client = Json::parse(
            sim->handle(restRequest("GET", QStringLiteral("/minicrm/contacts/%1").arg(created))).body.toStdString());
        EXPECT_EQ(client["fullName"], "Kept Client");
        const Json opened = rpc(*sim, "/vrok", "getOpenedDialogsByManager", { { "managerId", "vrok-anna-4021" } });
        QStringList ids;
        for (const Json &dialog : opened["result"])
            ids << QString::fromStdString(dialog["id"].get<std::string>());
        EXPECT_TRUE(ids.contains(QStringLiteral("dlg-queue-1"))) << opened.dump();
        EXPECT_TRUE(ids.contains(QStringLiteral("sms-15550100199"))) << opened.dump();
        // The demo queue holds 3 dialogs and one was assigned in the first run, which leaves 2.
        // After the reset below it is 3 again.
        EXPECT_EQ(rpc(*sim, "/vrok", "getDialogsWithOutManager", { { "managerId", "vrok-anna-4021" } })["result"], 2);
        HttpRequest calls = restRequest("GET", QStringLiteral("/api/calls/list"));
        // The newest call is first, so a limit of 1 brings just the one reported before the
        // restart. Its dst is the text the report gave, "colleague_2001".
        calls.query = QUrlQuery(QStringLiteral("auth-key=demo&limit=1"));
        EXPECT_EQ(Json::parse(sim->handle(calls).body.toStdString())[0]["dst"], "colleague_2001");
    }
    {
        // --reset: the demo data again.
        auto sim = keeping(folder.path(), true);
        EXPECT_FALSE(signIn(*sim)[0].contains("settings"));
        // The id was valid in both runs before; after the reset the client behind it is gone.
        EXPECT_EQ(sim->handle(restRequest("GET", QStringLiteral("/minicrm/contacts/%1").arg(created))).status, 404);
        EXPECT_EQ(rpc(*sim, "/vrok", "getDialogsWithOutManager", { { "managerId", "vrok-anna-4021" } })["result"], 3);
    }
}

TEST(SimulatorDemoData, AnUnreadableStateIsRefusedWithAWayOut)
{
    QTemporaryDir folder;
    QFile state(folder.filePath(QStringLiteral("state.json")));
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    // An object that breaks off after its first word, so it cannot be parsed as JSON.
    state.write("{ half");
    // Closing writes the buffered text out, so that start() finds it in the file.
    state.close();
    simulator::Simulator sim;
    simulator::Simulator::Options options;
    options.portBase = 0;
    options.stateFolder = folder.path();
    // The start has to fail and not fall back to fresh demo data, and the message has to name
    // --reset, the option that begins again without the old state.
    EXPECT_FALSE(sim.start(options));
    EXPECT_TRUE(sim.errorString().contains(QStringLiteral("--reset"))) << sim.errorString().toStdString();
}
