// The SMS chat state object over the real messenger repository and an
// in-process simulator whose SMS answers each test scripts; server events come
// through a core-event stream the test owns, and the echo time limit runs on
// a timer the test fires by hand.
#include "bloc/base/fake_listener_registries.h"
#include "bloc/contact_book/contact_book_fixture.h"
#include "bloc/core/core_event_stream.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "data_providers/service/service_simulator.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/user_repository.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;
using simulator::Json;

namespace
{

// The other ids are derived from id, so "sms-7" gives "ext-sms-7" and "g-sms-7", and a test can
// see which field was used. The integration name is what sets an SMS dialog apart from one of
// another channel.
Json smsDialog(const std::string &id, const std::string &phone, const std::string &integration = "telnyx")
{
    return Json { { "id", id }, { "external_chat_id", "ext-" + id }, { "userName", "Client " + id },
        { "integrationName", integration }, { "googleClientId", "g-" + id }, { "fio", "" }, { "phone", phone },
        { "direction", "1" } };
}

// Direction "0" is a message from the manager and "1" one from the client. The timestamp is the
// same for each message, so the order a test sees comes from the array and not from sorting by
// time.
Json message(const std::string &id, const std::string &text, bool fromManager)
{
    return Json { { "message_id", id }, { "system", false },
        { "timestamp", { { "date", "2026-12-17 09:30:00.000000" }, { "timezone_type", 3 }, { "timezone", "UTC" } } },
        { "direction", fromManager ? "0" : "1" }, { "text", text } };
}

// One page of history, which the tests list newest first. With isLast false there are older
// messages left to load. The name under "client" is the one expected later as the client's first
// name.
Json page(const Json &messages, bool isLast = true, const std::string &smsNumber = "380441110000")
{
    return Json { { "messages", messages }, { "client", "Mila Horak" }, { "fio", "" }, { "phone", "380501234567" },
        { "smsNumber", smsNumber }, { "needIntroduce", false }, { "isLastMessages", isLast } };
}

Json senders(std::initializer_list<const char *> numbers)
{
    // Starts as an explicit array, because a default Json is null and would be sent as such if no
    // numbers were given.
    Json list = Json::array();
    for (const char *n : numbers)
        list.push_back(Json { { "n_alias", n }, { "integration", "telnyx" } });
    return list;
}

// Wires the bloc to real repositories that talk to the in-process simulator over HTTP. A test
// scripts the answers, adds an event, spins the event loop until a state or notice appears, and
// then looks at the requests the simulator received.
struct SmsChatFixture {
    explicit SmsChatFixture(QString phone = QStringLiteral("+380501234567"))
    {
        // The user is stored before the bloc exists, since the repositories read the signed-in
        // user through the access callbacks below.
        users->setUser(testUser());
        const ApiEndpoints endpoints
            = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())));
        // These callbacks and those given to the bloc capture this, so a fixture must stay where
        // it was built and must not be copied or moved.
        const StoredUserAccess access { [this] { return users->getUser(); },
            [this](const User &u) { users->setUser(u); } };
        messenger = std::make_shared<MessengerAPIRepository>(access,
            std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), endpoints),
            std::make_shared<MessengerAPIDataProvider>(ServiceSimulator::client(), endpoints));
        // The defaults describe a usable account with nothing in it: one active integration, one
        // sender number, no open dialog and an empty history. Tests script a method again to
        // replace its answer.
        scriptResult("getActiveIntegrations",
            Json::array({ Json { { "integrationName", "telnyx" }, { "botName", "tx" }, { "isEnabled", true } } }));
        scriptResult("getNumbersForSms", senders({ "380441110000" }));
        scriptResult("getOpenedDialogsByManager", Json::array());
        scriptResult("getClientHistoryMessages", page(Json::array()));
        bloc = createBloc<SMSMessengerDialogChatBloc>(
            std::move(phone), std::make_shared<UserRepository>(users, nullptr, nullptr), messenger, events, messenger,
            coreEvents,
            [this](std::chrono::milliseconds delay, std::function<void()> done) {
                // Nothing is started here. The delay is kept for comparison with the bloc's limit,
                // and the callback waits until the test calls it, so no test has to sit out the
                // real time.
                timerDelay = delay;
                timer = std::move(done);
            },
            lifecycle, internet);
        // Subscribed before any test adds an event, so no notice is missed.
        bloc->subscribe(&context, [this](const SMSMessengerDialogChatState &s) { states.append(s); });
        bloc->subscribePresentation(&context, [this](const SMSMessengerDialogChatNotice &n) { notices.append(n); });
    }
    // Closing is awaited in the destructor body, while the server, the streams and the lists that
    // the callbacks write to are all still alive.
    ~SmsChatFixture() { waitOrThrow(bloc->close()); }

    void scriptResult(const char *method, const Json &result)
    {
        server.script(Json { { "method", method }, { "result", result } });
    }
    // Null in any state other than the loaded one. The pointer leads into the bloc's current
    // state, so it has to be fetched again after anything that may change that state.
    const SMSMessengerDialogChatLoadedState *loaded() const
    {
        return std::get_if<SMSMessengerDialogChatLoadedState>(&bloc->state());
    }
    // Without a condition this returns at once if the chat is already loaded, so it cannot show
    // that a later event took effect. Such a wait needs a condition that the old state does not
    // meet. The condition is called only while the state is loaded.
    bool waitLoaded(std::function<bool(const SMSMessengerDialogChatLoadedState &)> also = {})
    {
        return spinUntil([&] { return loaded() && (!also || also(*loaded())); });
    }
    // Returns the parameters of each call to the method in the order received, so last() is the
    // newest call. The body is stored as text and parsed here; requests without a method name
    // count as an empty one and are skipped.
    QList<Json> requests(const std::string &method) const
    {
        QList<Json> found;
        for (const Json &r : server.sim.receivedRequests())
            if (r.value("rpcMethod", std::string()) == method)
                found.append(Json::parse(r["body"].get<std::string>())["params"]);
        return found;
    }
    // The list is empty when the chat is not loaded, when there is no dialog and when the dialog
    // has no messages. Wait for the loaded state first if the difference matters.
    QStringList texts() const
    {
        QStringList list;
        if (loaded() && loaded()->dialog)
            for (const auto &m : loaded()->dialog->messages)
                list << m.text;
        return list;
    }

    // Members are destroyed in reverse order, so the simulator, declared first, outlives the
    // repositories and the bloc that talk to it.
    InProcessSimulator server;
    // Must stay above users, whose initialiser reads it.
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<UserDataProvider> users = std::make_shared<UserDataProvider>(storage);
    std::shared_ptr<MessengerAPIRepository> messenger;
    FakeEvents events;
    FakeLifecycle lifecycle;
    FakeInternet internet;
    CoreEventStream coreEvents;
    std::chrono::milliseconds timerDelay { 0 };
    // Empty until the bloc asks for a time limit, so the tests also use it as the sign that a send
    // has reached the wait for its echo.
    std::function<void()> timer;
    QObject context;
    std::unique_ptr<SMSMessengerDialogChatBloc> bloc;
    QList<SMSMessengerDialogChatState> states;
    QList<SMSMessengerDialogChatNotice> notices;
};

} // namespace

// Three spellings of one number must lead to the same dialog. The stored phone has a plus sign as
// well, so neither side can be compared as plain text.
TEST(SMSMessengerDialogChatBloc, APhoneWithAnOpenSmsDialogShowsItsHistoryWhateverTheWrittenForm)
{
    for (const char *written : { "+380501234567", "380501234567", "+38 (050) 123-45-67" }) {
        SCOPED_TRACE(written);
        // A fresh fixture for each spelling, so no state or request from the previous round can
        // satisfy the checks.
        SmsChatFixture f { QString::fromLatin1(written) };
        // A chat of another channel with the same phone comes first and must not be taken.
        f.scriptResult("getOpenedDialogsByManager",
            Json::array({ smsDialog("tg-1", "380501234567", "telegram"), smsDialog("sms-7", "+380501234567") }));
        f.scriptResult("getClientHistoryMessages",
            page(Json::array({ message("m2", "See you", true), message("m1", "Hello", false) })));
        f.bloc->add(SMSMessengerDialogChatLoadEvent { f.bloc->phone(), std::nullopt, std::nullopt });
        ASSERT_TRUE(f.waitLoaded());
        const auto &state = *f.loaded();
        EXPECT_EQ(state.dialogId, "sms-7");
        EXPECT_EQ(state.googleClientId, QStringLiteral("g-sms-7"));
        EXPECT_EQ(f.texts(), (QStringList { "See you", "Hello" }));
        EXPECT_EQ(state.clientUser->firstName, QStringLiteral("Mila Horak"));
        // The first message was built as the manager's and the second as the client's, so they
        // must be credited to currentUser and clientUser in that order.
        const QList<ChatMessage> chat = state.getVelchatList();
        ASSERT_EQ(chat.size(), 2);
        EXPECT_EQ(chat[0].user, state.currentUser);
        EXPECT_EQ(chat[1].user, state.clientUser);
        // History is requested by the dialog's own id, not by the "ext-" or "g-" variant.
        EXPECT_EQ(f.requests("getClientHistoryMessages").last()["dialogId"], "sms-7");
    }
}

// Covers both halves of starting a chat: first a loaded state without a dialog that offers the
// senders, then the dialog found by phone once the first message has been sent.
TEST(SMSMessengerDialogChatBloc, WithoutADialogEverySenderIsOfferedAndTheChosenOneStartsIt)
{
    SmsChatFixture f { QStringLiteral("+38 (050) 123-45-67") };
    f.scriptResult("getNumbersForSms", senders({ "380441110000", "380442220000", "380443330000" }));
    f.scriptResult("getOpenedDialogsByManager", Json::array({ smsDialog("tg-1", "380501234567", "telegram") }));
    f.bloc->add(SMSMessengerDialogChatLoadEvent { f.bloc->phone(), std::nullopt, std::nullopt });
    ASSERT_TRUE(f.waitLoaded());
    // Having no dialog is not an error. The state is loaded, with an empty id and a null dialog,
    // and the telegram chat with the same phone is ignored.
    EXPECT_TRUE(f.loaded()->dialogId.isEmpty());
    EXPECT_FALSE(f.loaded()->dialog);
    ASSERT_EQ(f.loaded()->numbers.size(), 3);
    EXPECT_EQ(f.loaded()->numbers[2].nAlias, "380443330000");

    // The back-end opens the dialog; the chat then finds it by the phone.
    f.scriptResult("getOpenedDialogsByManager", Json::array({ smsDialog("sms-new", "380501234567") }));
    f.scriptResult("getClientHistoryMessages", page(Json::array({ message("m1", "First SMS", true) })));
    f.bloc->add(SMSMessengerInitiateDialogEvent {
        QStringLiteral("380442220000"), f.bloc->phone(), QStringLiteral("First SMS"), QStringLiteral("telnyx") });
    // The chat is already loaded from the first step, so the wait has to name the new dialog id.
    ASSERT_TRUE(f.waitLoaded([](const auto &s) { return s.dialogId == u"sms-new"; }));
    const QList<Json> started = f.requests("initiateNewSmsDialogByManager");
    ASSERT_EQ(started.size(), 1);
    // The second sender was chosen, so this would fail if the first of the list were used by
    // default.
    EXPECT_EQ(started[0]["from"], "380442220000");
    EXPECT_EQ(started[0]["to"], "380501234567"); // cleaned before it reaches the service
    EXPECT_EQ(started[0]["text"], "First SMS");
    EXPECT_EQ(f.texts(), QStringList { "First SMS" });
}

// The same check guards two entries. A failed load ends in an error state, while a failed start of
// a dialog is reported as a notice.
TEST(SMSMessengerDialogChatBloc, ANumberWithoutDigitsIsRefusedBeforeAnyRequest)
{
    SmsChatFixture f { QStringLiteral("+ ( ) -") };
    f.bloc->add(SMSMessengerDialogChatLoadEvent { f.bloc->phone(), std::nullopt, std::nullopt });
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<SMSMessengerDialogChatErrorState>(f.bloc->state()); }));
    EXPECT_EQ(
        std::get<SMSMessengerDialogChatErrorState>(f.bloc->state()).error.message, "The phone number has no digits");
    // This method stands for the start of loading, so an empty list means the number was refused
    // before the service was asked.
    EXPECT_TRUE(f.requests("getActiveIntegrations").isEmpty());

    // The recipient "--" is not empty, but nothing is left of it once everything except digits is
    // removed.
    f.bloc->add(SMSMessengerInitiateDialogEvent {
        QStringLiteral("380441110000"), QStringLiteral("--"), QStringLiteral("Hi"), QStringLiteral("telnyx") });
    ASSERT_TRUE(spinUntil([&] { return !f.notices.isEmpty(); }));
    EXPECT_EQ(f.notices[0].message, "The phone number has no digits");
    EXPECT_TRUE(f.requests("initiateNewSmsDialogByManager").isEmpty());
}

// An empty integration list must end in the disabled state and stop there, without going on to
// look for dialogs.
TEST(SMSMessengerDialogChatBloc, NoActiveSmsIntegrationDisablesTheChat)
{
    SmsChatFixture f;
    f.scriptResult("getActiveIntegrations", Json::array());
    f.bloc->add(SMSMessengerDialogChatLoadEvent { f.bloc->phone(), std::nullopt, std::nullopt });
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<SMSMessengerIsEnabledState>(f.bloc->state()); }));
    // Gives queued work a chance to run, so that a late state change or request would show up in
    // the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(std::get<SMSMessengerIsEnabledState>(f.bloc->state()).isEnabled);
    EXPECT_TRUE(f.requests("getOpenedDialogsByManager").isEmpty());
}

// Pages back once, then lets a server event trigger a reload. That reload must start from the
// newest message again, although paging has moved the position to an older one.
TEST(SMSMessengerDialogChatBloc, AnIncomingSmsAppearsOnceAndAReloadAfterPagingFetchesTheNewestPage)
{
    SmsChatFixture f;
    f.scriptResult("getOpenedDialogsByManager", Json::array({ smsDialog("sms-7", "380501234567") }));
    // Marked as not the last page, so there is something left for the load-more event to fetch.
    f.scriptResult("getClientHistoryMessages",
        page(Json::array({ message("m3", "Third", false), message("m2", "Second", true) }), false));
    f.bloc->add(SMSMessengerDialogChatLoadEvent { f.bloc->phone(), std::nullopt, std::nullopt });
    ASSERT_TRUE(f.waitLoaded());

    f.scriptResult("getClientHistoryMessages", page(Json::array({ message("m1", "First", false) }), true));
    f.bloc->add(SMSMessengerDialogChatLoadMoreEvent {});
    // The chat is loaded before this event too, so the wait looks for the end of paging: the last
    // page is in and the loading flag is off.
    ASSERT_TRUE(f.waitLoaded([](const auto &s) { return s.dialog->isLastMessages && !s.isLoadingMore; }));
    EXPECT_EQ(f.texts(), (QStringList { "Third", "Second", "First" }));
    // Paging continues from the oldest message shown. The first page held m3 and m2, so the
    // request names m2.
    EXPECT_EQ(f.requests("getClientHistoryMessages").last()["messageId"], "m2");

    // A message of another dialog changes nothing.
    const qsizetype before = f.requests("getClientHistoryMessages").size();
    MessengerWSSDialogChat other;
    other.dialogId = QStringLiteral("sms-9");
    f.coreEvents.put(ChatMessageWSSCoreEvent { 0, {}, other });
    QCoreApplication::processEvents();
    EXPECT_EQ(f.requests("getClientHistoryMessages").size(), before);

    // The answer is scripted before the event that triggers the request. It repeats m3 and m2,
    // which are already on screen.
    f.scriptResult("getClientHistoryMessages",
        page(Json::array(
                 { message("m4", "Fourth", false), message("m3", "Third", false), message("m2", "Second", true) }),
            false));
    MessengerWSSDialogChat incoming;
    incoming.dialogId = QStringLiteral("sms-7");
    f.coreEvents.put(ChatMessageWSSCoreEvent { 0, {}, incoming });
    ASSERT_TRUE(f.waitLoaded([&](const auto &) { return f.texts().contains("Fourth"); }));
    EXPECT_EQ(f.texts().count("Fourth"), 1);
    // A null message id asks for the newest page. Had the reload kept the paging position, an
    // older id would be here and m4 could not be found.
    EXPECT_TRUE(f.requests("getClientHistoryMessages").last()["messageId"].is_null());
}

// The service accepts the message but no event for the dialog follows, so the time limit has to
// end the wait.
TEST(SMSMessengerDialogChatBloc, AnEchoThatNeverComesEndsInTheFailureMessage)
{
    SmsChatFixture f;
    f.scriptResult("getOpenedDialogsByManager", Json::array({ smsDialog("sms-7", "380501234567") }));
    f.scriptResult("getClientHistoryMessages", page(Json::array({ message("m1", "Hello", false) })));
    f.bloc->add(SMSMessengerDialogChatLoadEvent { f.bloc->phone(), std::nullopt, std::nullopt });
    ASSERT_TRUE(f.waitLoaded());

    f.bloc->add(SMSMessengerDialogChatSendMessageEvent { QStringLiteral("Are you there?"), QStringLiteral("sms-7") });
    // The limit is requested as part of sending, so once the callback is there the send request
    // can be examined.
    ASSERT_TRUE(spinUntil([&] { return static_cast<bool>(f.timer); }));
    // The chat stays in the loading state until either the echo or the limit arrives.
    EXPECT_TRUE(std::holds_alternative<SMSMessengerDialogChatLoadingState>(f.bloc->state()));
    EXPECT_EQ(f.timerDelay, SMSMessengerDialogChatBloc::echoTimeLimit);
    const QList<Json> sent = f.requests("sendMessage");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["dialogSessionId"], f.bloc->sessionId().toStdString());

    // Plays the part of the limit running out.
    f.timer();
    // No condition is needed, as the state was just seen to be loading and a loaded one must
    // therefore be new.
    ASSERT_TRUE(f.waitLoaded());
    ASSERT_EQ(f.notices.size(), 1);
    EXPECT_EQ(f.notices[0].message, "Failed to send message");
    EXPECT_FALSE(f.notices[0].isInfo);
    // The unsent text is not added to the history, which is the same as before the attempt.
    EXPECT_EQ(f.texts(), QStringList { "Hello" });
}

// The echo comes first and the limit after it. The callback is still called, so a limit that runs
// out late must find that there is nothing to report.
TEST(SMSMessengerDialogChatBloc, AnEchoInTimeShowsTheMessageAndTheLimitThenSaysNothing)
{
    SmsChatFixture f;
    f.scriptResult("getOpenedDialogsByManager", Json::array({ smsDialog("sms-7", "380501234567") }));
    f.bloc->add(SMSMessengerDialogChatLoadEvent { f.bloc->phone(), std::nullopt, std::nullopt });
    ASSERT_TRUE(f.waitLoaded());
    f.bloc->add(SMSMessengerDialogChatSendMessageEvent { QStringLiteral("On my way"), QStringLiteral("sms-7") });
    ASSERT_TRUE(spinUntil([&] { return static_cast<bool>(f.timer); }));

    // The event carries just the dialog id. The text reaches the chat through the history it makes
    // the bloc fetch, so this answer must be ready beforehand.
    f.scriptResult("getClientHistoryMessages", page(Json::array({ message("m5", "On my way", true) })));
    MessengerWSSDialogChat echo;
    echo.dialogId = QStringLiteral("sms-7");
    f.coreEvents.put(ChatMessageWSSCoreEvent { 0, {}, echo });
    ASSERT_TRUE(f.waitLoaded([&](const auto &) { return f.texts().contains("On my way"); }));
    f.timer();
    // There is no condition to wait for when nothing should happen, so the loop runs several
    // rounds to let a queued notice arrive.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(f.notices.isEmpty());
}

// The request itself succeeds but its result is false, which must count as a failed send.
TEST(SMSMessengerDialogChatBloc, ASendAnsweredFalseShowsTheDialogAgainAndAlertsOnce)
{
    SmsChatFixture f;
    f.scriptResult("getOpenedDialogsByManager", Json::array({ smsDialog("sms-7", "380501234567") }));
    f.bloc->add(SMSMessengerDialogChatLoadEvent { f.bloc->phone(), std::nullopt, std::nullopt });
    ASSERT_TRUE(f.waitLoaded());
    f.scriptResult("sendMessage", Json(false));
    f.bloc->add(SMSMessengerDialogChatSendMessageEvent { QStringLiteral("Hi"), QStringLiteral("sms-7") });
    // Waits for the notice and the loaded state together, so the test does not depend on which
    // comes first.
    ASSERT_TRUE(spinUntil([&] { return !f.notices.isEmpty() && f.loaded(); }));
    EXPECT_EQ(f.loaded()->dialogId, "sms-7");
    EXPECT_EQ(f.notices.size(), 1);
    // No time limit was requested: after a refused send there is no echo to wait for, and a limit
    // would bring a second alert.
    EXPECT_FALSE(f.timer);
}
