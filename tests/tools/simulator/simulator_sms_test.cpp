// The simulator's SMS state, called in-process: dialogs started from a sender,
// paged history, incoming SMS, closing, and every other dialog still answered
// by the messenger's own methods.
#include "tools/simulator/in_process_simulator.h"

#include <gtest/gtest.h>

using namespace telvana;
using simulator::HttpRequest;
using simulator::Json;

namespace
{

// Parsing throws on a body that is not JSON, which fails the test at once instead of giving an
// empty value to the checks.
Json rpc(simulator::Simulator &sim, const QString &path, const std::string &method, const Json &params)
{
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.body = QByteArray::fromStdString(
        Json { { "id", "1" }, { "jsonrpc", "2.0" }, { "method", method }, { "params", params } }.dump());
    return Json::parse(sim.handle(request).body.toStdString());
}

Json opened(simulator::Simulator &sim)
{
    return rpc(sim, "/vrok", "getOpenedDialogsByManager", { { "managerId", "vrok-77" } })["result"];
}

// A null "before" asks for the newest page. Otherwise it is the message_id of the oldest message
// already held, and the page starts with the one just before it. A page holds at most 25 messages.
Json history(simulator::Simulator &sim, const std::string &dialogId, const Json &before = nullptr)
{
    return rpc(sim, "/vrok", "getClientHistoryMessages",
        { { "dialogId", dialogId }, { "messageId", before }, { "limit", 25 } })["result"];
}

// Counts instead of stopping at the first match, so a dialog listed twice shows up as 2. Entries
// without an id are compared as empty text.
int countId(const Json &list, const std::string &id)
{
    int n = 0;
    for (const Json &d : list)
        n += d.value("id", std::string()) == id ? 1 : 0;
    return n;
}

} // namespace

TEST(SimulatorSms, AStartedDialogJoinsTheOpenListWithItsFirstTextAndSender)
{
    test::InProcessSimulator server;
    // The list can already hold other dialogs, so the test measures growth from here and not a
    // fixed size.
    const size_t before = opened(server.sim).size();
    const Json senders
        = rpc(server.sim, "/qor", "getNumbersForSms", { { "projectId", 4021 }, { "managerId", "vrok-77" } })["result"];
    ASSERT_EQ(senders.size(), 2u);
    // Uses the second sender on purpose: code that always took the first would fail the
    // integration and number checks below.
    const Json started = rpc(server.sim, "/vrok", "initiateNewSmsDialogByManager",
        { { "projectId", 4021 }, { "managerId", "vrok-77" }, { "from", senders[1]["n_alias"] },
            { "to", "380501234567" }, { "text", "Hello" }, { "transport", senders[1]["integration"] } });
    // The dialog id is "sms-" followed by the digits of the recipient's number.
    EXPECT_EQ(started["result"]["dialogId"], "sms-380501234567");
    const Json list = opened(server.sim);
    ASSERT_EQ(list.size(), before + 1);
    EXPECT_EQ(countId(list, "sms-380501234567"), 1);
    // A new dialog goes to the end of the list, so back() is the one just started.
    EXPECT_EQ(list.back()["integrationName"], senders[1]["integration"]);
    EXPECT_EQ(list.back()["phone"], "380501234567");
    const Json page = history(server.sim, "sms-380501234567");
    ASSERT_EQ(page["messages"].size(), 1u);
    EXPECT_EQ(page["messages"][0]["text"], "Hello");
    // Direction 0 marks a text sent by the manager; the incoming ones in the next test carry 1.
    EXPECT_EQ(page["messages"][0]["direction"], 0);
    EXPECT_EQ(page["smsNumber"], senders[1]["n_alias"]);
    EXPECT_TRUE(page["isLastMessages"].get<bool>());

    // Starting again with the same number keeps the one dialog.
    rpc(server.sim, "/vrok", "initiateNewSmsDialogByManager",
        { { "projectId", 4021 }, { "managerId", "vrok-77" }, { "from", senders[0]["n_alias"] },
            { "to", "+380501234567" }, { "text", "Again" } });
    EXPECT_EQ(countId(opened(server.sim), "sms-380501234567"), 1);
    EXPECT_EQ(history(server.sim, "sms-380501234567")["messages"].size(), 2u);
}

TEST(SimulatorSms, HistoryPagesFromTheNewestAndSendsAreStored)
{
    test::InProcessSimulator server;
    // Thirty texts against a page of 25: the first page runs from m30 down to m6 and the second
    // from m5 to m1.
    for (int i = 1; i <= 30; ++i)
        server.control("POST", QStringLiteral("sms/incoming"),
            { { "phone", "+380671112233" }, { "text", "m" + std::to_string(i) } });
    const Json first = history(server.sim, "sms-380671112233");
    ASSERT_EQ(first["messages"].size(), 25u);
    EXPECT_EQ(first["messages"][0]["text"], "m30");
    EXPECT_EQ(first["messages"][0]["direction"], 1);
    EXPECT_FALSE(first["isLastMessages"].get<bool>());
    // Index 24 is m6, the oldest message of the first page. It is not repeated on the next page,
    // which starts at m5.
    const Json older = history(server.sim, "sms-380671112233", first["messages"][24]["message_id"]);
    ASSERT_EQ(older["messages"].size(), 5u);
    EXPECT_EQ(older["messages"][0]["text"], "m5");
    EXPECT_EQ(older["messages"][4]["text"], "m1");
    EXPECT_TRUE(older["isLastMessages"].get<bool>());

    EXPECT_EQ(rpc(server.sim, "/vrok", "sendMessage",
                  { { "managerId", "vrok-77" }, { "dialogId", "sms-380671112233" }, { "msg", "Reply" },
                      { "dialogSessionId", "s" } })["result"],
        true);
    EXPECT_EQ(history(server.sim, "sms-380671112233")["messages"][0]["text"], "Reply");
    const Json state = server.control("POST", QStringLiteral("sms/state"));
    // The history now holds 31 messages, but "sent" lists just the manager's reply and none of the
    // thirty incoming ones.
    ASSERT_EQ(state["sent"].size(), 1u);
    EXPECT_EQ(state["sent"][0]["text"], "Reply");
    // An empty text is refused as the service does.
    EXPECT_TRUE(rpc(server.sim, "/vrok", "sendMessage",
        { { "managerId", "vrok-77" }, { "dialogId", "sms-380671112233" }, { "msg", "" }, { "dialogSessionId", "s" } })
                    .contains("error"));
}

TEST(SimulatorSms, ClosingRemovesOnlyTheSmsDialogAndOtherDialogsKeepTheirMethods)
{
    test::InProcessSimulator server;
    server.control("POST", QStringLiteral("sms/incoming"), { { "phone", "+380671112233" }, { "text", "Hi" } });
    // Taken after the SMS dialog has joined, so closing it must bring the size down by exactly
    // one.
    const size_t withSms = opened(server.sim).size();
    EXPECT_EQ(rpc(server.sim, "/vrok", "closeDialog",
                  { { "managerId", "vrok-77" }, { "dialogId", "sms-380671112233" } })["result"],
        true);
    EXPECT_EQ(opened(server.sim).size(), withSms - 1);
    EXPECT_EQ(countId(opened(server.sim), "sms-380671112233"), 0);
    // Closing also removes the dialog from the SMS state itself, not just from the list the
    // manager sees.
    EXPECT_TRUE(server.control("POST", QStringLiteral("sms/state"))["dialogs"].empty());

    // The queue's dialogs: taking one and closing it still go through the queue.
    const std::string taken
        = rpc(server.sim, "/vrok", "assignFreeDialogToManager", { { "managerId", "vrok-77" } })["result"]["dialogId"];
    EXPECT_EQ(countId(opened(server.sim), taken), 1);
    // The same closeDialog serves both sorts of dialog, so the id has to decide which one handles
    // it. Here it is not an SMS dialog.
    rpc(server.sim, "/vrok", "closeDialog", { { "managerId", "vrok-77" }, { "dialogId", taken } });
    EXPECT_EQ(countId(opened(server.sim), taken), 0);
    // A number with no digit starts nothing.
    EXPECT_TRUE(rpc(server.sim, "/vrok", "initiateNewSmsDialogByManager",
        { { "projectId", 4021 }, { "managerId", "vrok-77" }, { "from", "+1" }, { "to", "abc" }, { "text", "x" } })
                    .contains("error"));
}
