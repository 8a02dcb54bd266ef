// The messenger repository: the employee's messenger id on every request, and
// the short-lived caches on a clock moved by hand.
#include "repositories/messenger_api_repository.h"
#include "repositories/service/repository_support.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Holds the simulator, the user and a clock that moves only when a test moves it, so cache ages
// are exact. The repository is built from these members and is declared last for that reason.
struct Fixture {
    Fixture() { store.user = testUser(); }
    ServiceSimulator server;
    UserStore store;
    ManualClock clock;
    MessengerAPIRepository repository { store.access(),
        std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), server.endpoints()),
        std::make_shared<MessengerAPIDataProvider>(ServiceSimulator::client(), server.endpoints()), clock.cache() };
};

using Operation = std::function<void(MessengerAPIRepository &)>;

} // namespace

// Runs each operation three times: with a complete user, with a user that has no messenger id, and
// with no user. The first must send the id, the other two must throw without a request.
TEST(MessengerAPIRepository, EveryManagerOperationNeedsTheMessengerIdBeforeSending)
{
    // Pairs the RPC method name expected at the server with the call that should produce it. The
    // names need not match the repository's: requestContactDetails sends requestNeedIntroduce.
    const std::vector<std::pair<const char *, Operation>> operations = {
        { "getOpenedDialogsByManager", [](auto &r) { waitOrThrow(r.getOpenedDialogsByManager()); } },
        { "getDialogsWithOutManager", [](auto &r) { waitOrThrow(r.getDialogsWithoutManager()); } },
        { "requestNeedIntroduce", [](auto &r) { waitOrThrow(r.requestContactDetails(QStringLiteral("d-1"))); } },
        { "requestPhoneNumber",
            [](auto &r) { waitOrThrow(r.requestPhoneNumber(QStringLiteral("d-1"), QStringLiteral("phone?"))); } },
        { "getMediaUploadUrl", [](auto &r) { waitOrThrow(r.getMediaUploadUrl(QStringLiteral("d-1"))); } },
        { "sendMessage",
            [](auto &r) {
                waitOrThrow(r.sendMessage(QStringLiteral("d-1"), QStringLiteral("Hi"), QStringLiteral("s-1")));
            } },
        { "closeDialog", [](auto &r) { waitOrThrow(r.closeDialog(QStringLiteral("d-1"))); } },
        { "assignFreeDialogToManager", [](auto &r) { waitOrThrow(r.assignFreeDialogToManager()); } },
        { "transferDialog",
            [](auto &r) {
                waitOrThrow(r.transferDialog(QStringLiteral("d-1"), QStringLiteral("m"), 5021, QStringLiteral("vr-2")));
            } },
        { "initiateNewSmsDialogByManager",
            [](auto &r) {
                waitOrThrow(r.initiateSmsDialog(
                    5021, QStringLiteral("+1"), QStringLiteral("380"), QStringLiteral("t"), QStringLiteral("telnyx")));
            } },
        { "getNumbersForSms", [](auto &r) { waitOrThrow(r.getNumbersForSms(5021)); } },
    };
    for (const auto &[method, operation] : operations) {
        SCOPED_TRACE(method);
        // A new fixture for each operation, since the user is taken away at the end of the pass.
        Fixture f;
        operation(f.repository);
        const Json params = f.server.lastParams();
        EXPECT_EQ(f.server.last()["rpcMethod"], method);
        // Requests name the employee as managerId or, where that is absent, as fromManagerId; the
        // value must be the same.
        EXPECT_EQ(params.contains("managerId") ? params["managerId"] : params["fromManagerId"], "vr-009001");

        for (const bool noUser : { false, true }) {
            if (noUser) {
                f.store.user.reset();
            } else {
                User user = testUser();
                user.vrokId.reset();
                f.store.user = user;
            }
            // The count is taken after the successful call, so an unchanged number proves that the
            // exception came before anything was sent.
            const qsizetype before = f.server.count();
            EXPECT_THROW(operation(f.repository), NullValueError);
            EXPECT_EQ(f.server.count(), before);
        }
    }
}

TEST(MessengerAPIRepository, ProjectDataComesFromTheStoredUser)
{
    Fixture f;
    User user = testUser();
    user.departments = { AccountDepartment {}, AccountDepartment {} };
    user.departments[0].id = 3;
    user.departments[1].id = 8;
    f.store.user = user;
    waitOrThrow(f.repository.getTemplates(5021));
    // Both departments of the stored user go out as a list of ids, 3 and 8; the caller gave only
    // the project.
    EXPECT_EQ(f.server.lastParams().dump(),
        R"({"projectId":5021,"employeeId":77,"departmentId":[3,8],"autoresponse":false,"activeOnly":true})");
    waitOrThrow(f.repository.getActiveSMSIntegrations(5021));
    EXPECT_EQ(f.server.lastParams().dump(), R"({"projectId":5021})");

    MessengerDialog dialog;
    dialog.userName = QStringLiteral("oksana_p");
    dialog.integrationName = QStringLiteral("telegram");
    dialog.googleClientId = QStringLiteral("GA1");
    // The dialog has no name of its own yet, so the typed one is used as fio.
    waitOrThrow(f.repository.fillUpMessengerData(dialog, QStringLiteral("380"), QStringLiteral("Typed Name")));
    EXPECT_EQ(f.server.lastParams().dump(),
        R"({"fio":"Typed Name","userName":"oksana_p","phone":"380","type":"messenger","projectId":5021,"messengerName":"telegram","staffId":1209,"clientId":"GA1"})");
    // Once the dialog has a name, it wins over the typed one.
    dialog.fio = QStringLiteral("Оксана Петренко");
    waitOrThrow(f.repository.fillUpMessengerData(dialog, QStringLiteral("380"), QStringLiteral("Typed Name")));
    EXPECT_EQ(f.server.lastParams()["fio"], "Оксана Петренко");

    f.store.user.reset();
    // Catches the exception to compare its text, as EXPECT_THROW would check the type alone.
    try {
        waitOrThrow(f.repository.getTemplates(5021));
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "User not found");
    }
}

TEST(MessengerAPIRepository, CountAndOpenDialogsLiveOneSecond)
{
    Fixture f;
    EXPECT_EQ(waitOrThrow(f.repository.getCachedDialogsWithoutManager()), 3);
    const auto dialogs = waitOrThrow(f.repository.getCachedOpenedDialogsByManager());
    // At exactly 1000 ms both values are still young, so the counts below stay at one request
    // each.
    f.clock.now = f.clock.now.addMSecs(1000);
    EXPECT_EQ(waitOrThrow(f.repository.getCachedDialogsWithoutManager()), 3);
    EXPECT_EQ(waitOrThrow(f.repository.getCachedOpenedDialogsByManager()), dialogs);
    EXPECT_EQ(countOf(f.server, "getDialogsWithOutManager"), 1);
    EXPECT_EQ(countOf(f.server, "getOpenedDialogsByManager"), 1);

    // At 1001 ms the stored count is old. The read still gives 3, while the refresh it starts
    // brings 7 to the callback and into the cache.
    f.clock.now = f.clock.now.addMSecs(1);
    f.server.script({ { "method", "getDialogsWithOutManager" }, { "result", 7 } });
    std::optional<qint64> deferred;
    EXPECT_EQ(waitOrThrow(f.repository.getCachedDialogsWithoutManager([&](const qint64 &n) { deferred = n; })), 3);
    ASSERT_TRUE(runUntil([&] { return deferred.has_value(); }));
    EXPECT_EQ(*deferred, 7);
    EXPECT_EQ(waitOrThrow(f.repository.getCachedDialogsWithoutManager()), 7);
}

TEST(MessengerAPIRepository, OfferedDialogListsReplaceOnlyAnAgedValue)
{
    Fixture f;
    MessengerDialog a;
    a.id = QStringLiteral("offered");
    // An empty cache takes the offered list without a request.
    waitOrThrow(f.repository.updateCachedOpenedDialogs({ a }));
    // Reading it back also costs no request: the offered list is served as if it had been fetched.
    EXPECT_EQ(waitOrThrow(f.repository.getCachedOpenedDialogsByManager()), QList<MessengerDialog> { a });
    EXPECT_EQ(f.server.count(), 0);

    MessengerDialog b;
    b.id = QStringLiteral("newer");
    waitOrThrow(f.repository.updateCachedOpenedDialogs({ b })); // still young: ignored
    EXPECT_EQ(waitOrThrow(f.repository.getCachedOpenedDialogsByManager()), QList<MessengerDialog> { a });
    f.clock.now = f.clock.now.addMSecs(1001);
    waitOrThrow(f.repository.updateCachedOpenedDialogs({ b }));
    // Polled because the replacement may take effect after the call has returned. Each poll is an
    // ordinary cached read, and the request count of zero below shows that the offered list was
    // used and nothing was fetched.
    ASSERT_TRUE(runUntil(
        [&] { return waitOrThrow(f.repository.getCachedOpenedDialogsByManager()) == QList<MessengerDialog> { b }; }));
    EXPECT_EQ(f.server.count(), 0);
}

TEST(MessengerAPIRepository, MessagePagesAreAlwaysRefetched)
{
    Fixture f;
    const MessengerDialogChat first = waitOrThrow(f.repository.getCachedMessages(QStringLiteral("d-1")));
    // A first read without a message id sends null.
    EXPECT_EQ(f.server.lastParams()["messageId"], nullptr);

    f.clock.now = f.clock.now.addMSecs(1); // any later moment is past a lifetime of 0 s
    // An empty page marked as the last one, so that the refreshed result can be told from the
    // stored one.
    Json lastPage = ServiceSimulator::golden("messenger_history_page");
    lastPage["messages"] = Json::array();
    lastPage["isLastMessages"] = true;
    f.server.script({ { "method", "getClientHistoryMessages" }, { "result", lastPage } });
    std::optional<MessengerDialogChat> deferred;
    // The stored page comes back whatever message id is asked; the refresh uses this read's id.
    EXPECT_EQ(
        waitOrThrow(f.repository.getCachedMessages(
            QStringLiteral("d-1"), [&](const MessengerDialogChat &c) { deferred = c; }, QStringLiteral("918300"))),
        first);
    ASSERT_TRUE(runUntil([&] { return deferred.has_value(); }));
    EXPECT_TRUE(deferred->isLastMessages);
    EXPECT_EQ(f.server.lastParams()["messageId"], "918300");
    EXPECT_EQ(deferred->dialogId, QStringLiteral("d-1"));

    // Each dialog has a cache of its own; dispose forgets them all.
    waitOrThrow(f.repository.getCachedMessages(QStringLiteral("d-2")));
    EXPECT_EQ(f.server.lastParams()["dialogId"], "d-2");
    waitOrThrow(f.repository.dispose());
    const qsizetype before = f.server.count();
    // The clock has not moved since the last refresh, so a page still stored would be returned
    // without a request; the one extra request shows that dispose dropped it.
    EXPECT_TRUE(waitOrThrow(f.repository.getCachedMessages(QStringLiteral("d-1"))).isLastMessages);
    EXPECT_EQ(f.server.count(), before + 1);
}
