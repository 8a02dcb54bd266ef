// The project's SMS as state: the sender numbers and the SMS providers, the
// SMS dialogs the manager has open with their messages, a dialog started by
// the manager from one of the senders, sends stored and echoed on the
// messenger channels, and incoming SMS pushed by tests and the demo.
//
// SMS dialogs join the open dialogs of the messenger list ("getOpenedDialogsByManager");
// the history, send and close methods answer for them and hand every other
// dialog to the methods registered before.
//
// Control routes (POST /_control/<route>, JSON bodies):
// - "sms/incoming" {"phone", "text", "smsNumber" (optional)}: an SMS from the
//   client; it joins that number's open SMS dialog, or starts one; the
//   message is announced on the messenger channels. Answers {"dialogId", "messageId"}.
// - "sms/echo" {"enabled": bool}: whether sends are echoed (on at start).
// - "sms/state": answers {"dialogs": [...], "sent": [...]}, each dialog with its messages.
// - "sms/reset": no SMS dialog, echo on.
#include "simulator.h"

#include <QDateTime>
#include <memory>

namespace telvana::simulator
{

namespace
{

// One SMS conversation, identified by the client's phone number. Dialogs made by startDialog take
// their id from the digits, so phone 14155550100 gives "sms-14155550100", and one phone has at
// most one open dialog as long as callers look it up with findByPhone first.
struct SmsDialog {
    std::string id;
    std::string phone; // digits only
    std::string smsNumber; // the sender's number (n_alias)
    std::string integration;
    Json messages = Json::array(); // the oldest first
};

// The state that the handlers of registerSmsMethods share through one shared_ptr. Dialogs are held
// by value in the vector, so a pointer or reference to one is valid only until a dialog is added
// or erased.
struct SmsBook {
    std::vector<SmsDialog> dialogs;
    Json sent = Json::array(); // every send: {"dialogId", "text"}
    // Governs only whether a manager's send is announced; the message is stored either way. It is
    // not part of the saved state, so a new run starts with it on.
    bool echo = true;
    // Counts across the whole book rather than per dialog, so message ids differ between dialogs
    // too. It is saved with the state so that new ids don't collide with those in reloaded
    // histories.
    int nextMessage = 1;
};

// Reads a required string parameter and throws the -32602 error when params is no object, the key
// is missing or the value isn't a string. An empty string passes, so callers that need content
// check for it themselves. Several handlers drop the result and call it just for the check.
QString textParam(const Json &params, const char *key)
{
    if (!params.is_object() || !params.contains(key) || !params[key].is_string())
        throw RpcError(-32602, QStringLiteral("Invalid params: %1").arg(QString::fromLatin1(key)));
    return QString::fromStdString(params[key].get<std::string>());
}

// Brings differently written numbers to one form for comparison: "+1 (415) 555-0100" becomes
// "14155550100". Text without ASCII digits gives an empty string, which callers must refuse before
// using it as a phone.
std::string digits(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9')
            out.push_back(c);
    return out;
}

// A "messenger_sms_numbers" fixture replaces the two defaults entirely and is returned without a
// check of its shape, so code that reads entries from it has to test for an array first.
Json senders(const Simulator &simulator)
{
    if (const auto value = simulator.fixtures().find(QStringLiteral("messenger_sms_numbers")))
        return *value;
    return Json::array({ Json { { "n_alias", "+14155550100" }, { "integration", "telnyx" } },
        Json { { "n_alias", "+41445550123" }, { "integration", "peoplefone" } } });
}

Json integrations(const Simulator &simulator)
{
    if (const auto value = simulator.fixtures().find(QStringLiteral("messenger_active_integrations")))
        return *value;
    return Json::array(
        { Json { { "integrationName", "telegram" }, { "botName", "telvana_demo_bot" }, { "isEnabled", true } },
            Json { { "integrationName", "telnyx" }, { "botName", "Telnyx US" }, { "isEnabled", true } },
            Json { { "integrationName", "peoplefone" }, { "botName", "Peoplefone CH" }, { "isEnabled", true } } });
}

// Returns null for an id that isn't an SMS dialog, which is how the wrapping handlers decide to
// pass a call on. The pointer goes into the vector, so don't keep it across startDialog or an
// erase.
SmsDialog *find(SmsBook &book, const std::string &id)
{
    for (SmsDialog &d : book.dialogs)
        if (d.id == id)
            return &d;
    return nullptr;
}

// Compares exact strings, so the phone must already have gone through digits(); "+14155550100"
// would match nothing.
SmsDialog *findByPhone(SmsBook &book, const std::string &phone)
{
    for (SmsDialog &d : book.dialogs)
        if (d.phone == phone)
            return &d;
    return nullptr;
}

Json timestamp()
{
    // Qt gives milliseconds, and the literal "000" after them pads the fraction to six digits, as
    // in "2024-01-02 03:04:05.678000".
    const QString date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz000"));
    return Json { { "date", date.toStdString() }, { "timezone_type", 3 }, { "timezone", "UTC" } };
}

// Appends at the end, which keeps messages oldest first as historyPage and listEntry expect, and
// returns a copy for the caller to announce. Direction is 0 for the manager and 1 for the client.
// Announcing is left to the caller because it depends on the echo setting for sends but not for
// incoming SMS.
Json addMessage(SmsBook &book, SmsDialog &dialog, const std::string &text, bool fromManager)
{
    Json message { { "message_id", "sms-msg-" + std::to_string(book.nextMessage++) }, { "text", text },
        { "system", false }, { "auto_closed", false }, { "timestamp", timestamp() },
        { "direction", fromManager ? 0 : 1 }, { "media", nullptr }, { "error", nullptr },
        { "dialog_session_id", "ds-" + dialog.id } };
    dialog.messages.push_back(message);
    return message;
}

// Doesn't look for an existing dialog: callers try findByPhone first, since a second dialog for
// the same phone would get the same id. The push_back may move the vector's elements, so earlier
// pointers to dialogs are invalid afterwards, and the returned reference lasts until the next such
// change.
SmsDialog &startDialog(
    SmsBook &book, const std::string &phone, const std::string &smsNumber, const std::string &integration)
{
    SmsDialog dialog;
    dialog.id = "sms-" + phone;
    dialog.phone = phone;
    dialog.smsNumber = smsNumber;
    dialog.integration = integration;
    book.dialogs.push_back(dialog);
    return book.dialogs.back();
}

// The dialog as the open-dialog list gives it.
Json listEntry(const SmsDialog &dialog)
{
    // Stays null for a dialog without messages, for instance one started with no text; the
    // is_object() tests below then give an empty last message and direction 1.
    const Json last = dialog.messages.empty() ? Json() : dialog.messages.back();
    return Json { { "id", dialog.id }, { "external_chat_id", "ext-" + dialog.id }, { "userName", "+" + dialog.phone },
        { "integrationName", dialog.integration }, { "googleClientId", "" }, { "fio", "" }, { "phone", dialog.phone },
        { "lastMessage", last.is_object() ? last["text"] : Json("") }, { "lastMessageMediaType", nullptr },
        { "direction", last.is_object() ? last["direction"] : Json(1) }, { "transferredByFio", nullptr },
        { "lastMessageTime", QDateTime::currentSecsSinceEpoch() } };
}

// One page of the history, the newest first, older than `before` when given.
Json historyPage(const SmsDialog &dialog, const Json &before, int limit)
{
    std::vector<Json> older;
    // Without a string message id the page starts at the newest message. With one, messages are
    // skipped until that id is met; an unknown id therefore gives an empty page marked as the
    // last.
    bool take = !before.is_string();
    for (auto it = dialog.messages.rbegin(); it != dialog.messages.rend(); ++it) {
        if (!take) {
            // The matching message itself is skipped by the continue, so consecutive pages don't
            // overlap.
            take = (*it)["message_id"] == before;
            continue;
        }
        older.push_back(*it);
    }
    Json messages = Json::array();
    for (size_t i = 0; i < older.size() && int(i) < limit; ++i)
        messages.push_back(older[i]);
    // The last-page flag compares all older messages with the limit, not just those on the page.
    // With sms-msg-1 to 5, before sms-msg-4 and limit 2, older holds 3, 2, 1; the page gets 3 and
    // 2, and 3 <= 2 is false, so more remain.
    return Json { { "messages", messages }, { "client", "+" + dialog.phone }, { "fio", "" }, { "phone", dialog.phone },
        { "smsNumber", dialog.smsNumber }, { "needIntroduce", false },
        { "isLastMessages", int(older.size()) <= limit } };
}

// A new message of the dialog on every open messenger channel.
void announceMessage(Simulator &simulator, const SmsDialog &dialog, const Json &message)
{
    const Json event { { "eventid", "message_from_vrok" },
        { "text",
            { { "dialog_id", dialog.id }, { "lastMessage", Json::array({ message }) },
                { "client", "+" + dialog.phone } } } };
    // Serialized once, as every matching channel gets the same bytes.
    const QByteArray text = QByteArray::fromStdString(event.dump());
    for (const QString &channel : simulator.openChannels()) {
        if (channel.startsWith(QStringLiteral("/chat/")))
            simulator.pushEvent(channel, text);
    }
}

// Takes the id instead of the dialog because closeDialog has already erased the dialog by then.
// Closings go to the "/notify/" channels, whereas messages go to "/chat/".
void announceClosed(Simulator &simulator, const std::string &dialogId)
{
    const Json event { { "eventid", "dialog_closed_vrok" },
        { "text", { { "dialog_id", dialogId }, { "isAutoClosedByTimeout", false } } } };
    const QByteArray text = QByteArray::fromStdString(event.dump());
    for (const QString &channel : simulator.openChannels()) {
        if (channel.startsWith(QStringLiteral("/notify/")))
            simulator.pushEvent(channel, text);
    }
}

} // namespace

void registerSmsMethods(Simulator &simulator)
{
    // The lambdas that capture the book hold it by shared_ptr, which keeps it alive after this
    // function returns and lets them all work on the same state.
    auto book = std::make_shared<SmsBook>();
    const QString vrok = QStringLiteral("/vrok");
    simulator.addStatePart(
        QStringLiteral("sms"),
        [book] {
            Json dialogs = Json::array();
            for (const SmsDialog &d : book->dialogs)
                dialogs.push_back(Json { { "id", d.id }, { "phone", d.phone }, { "smsNumber", d.smsNumber },
                    { "integration", d.integration }, { "messages", d.messages } });
            return Json { { "dialogs", dialogs }, { "sent", book->sent }, { "nextMessage", book->nextMessage } };
        },
        [book](const Json &saved) {
            if (!saved.is_object())
                return;
            // Loaded dialogs are appended to those in the book, so this relies on the book being
            // empty when the state is loaded. Members absent from the saved object fall back to
            // empty values.
            for (const Json &d : saved.value("dialogs", Json::array())) {
                SmsDialog dialog;
                dialog.id = d.value("id", std::string());
                dialog.phone = d.value("phone", std::string());
                dialog.smsNumber = d.value("smsNumber", std::string());
                dialog.integration = d.value("integration", std::string());
                dialog.messages = d.value("messages", Json::array());
                book->dialogs.push_back(dialog);
            }
            book->sent = saved.value("sent", Json::array());
            book->nextMessage = saved.value("nextMessage", book->nextMessage);
        });

    simulator.addRpcMethod(QStringLiteral("/qor"), QStringLiteral("getNumbersForSms"), [](const RpcCall &call) {
        // The object test must come first, because value() throws a different error on a
        // non-object. A missing projectId becomes null and fails the integer test.
        if (!call.params.is_object() || !call.params.value("projectId", Json()).is_number_integer())
            throw RpcError(-32602, QStringLiteral("Invalid params: projectId"));
        textParam(call.params, "managerId");
        return senders(call.simulator);
    });
    simulator.addRpcMethod(vrok, QStringLiteral("getActiveIntegrations"), [](const RpcCall &call) {
        if (!call.params.is_object() || !call.params.value("projectId", Json()).is_number_integer())
            throw RpcError(-32602, QStringLiteral("Invalid params: projectId"));
        return integrations(call.simulator);
    });
    // All parameters are read and checked before the book is touched, so a refused call leaves no
    // half-made dialog behind.
    simulator.addRpcMethod(vrok, QStringLiteral("initiateNewSmsDialogByManager"), [book](const RpcCall &call) {
        if (!call.params.is_object() || !call.params.value("projectId", Json()).is_number_integer())
            throw RpcError(-32602, QStringLiteral("Invalid params: projectId"));
        textParam(call.params, "managerId");
        const std::string from = textParam(call.params, "from").toStdString();
        const std::string to = digits(textParam(call.params, "to").toStdString());
        if (to.empty())
            throw RpcError(-32602, QStringLiteral("Invalid params: to"));
        const std::string text = call.params.value("text", std::string());
        std::string integration = call.params.value("transport", std::string());
        if (integration.empty())
            integration = "telnyx";
        // If the phone already has a dialog it is reused with its own sender number and
        // integration; "from" and "transport" shape only a new one.
        SmsDialog *dialog = findByPhone(*book, to);
        if (!dialog)
            dialog = &startDialog(*book, to, from, integration);
        // Text is optional here: without it the dialog opens empty, and nothing is recorded as
        // sent or announced.
        if (!text.empty()) {
            const Json message = addMessage(*book, *dialog, text, true);
            book->sent.push_back(Json { { "dialogId", dialog->id }, { "text", text }, { "from", from } });
            if (book->echo)
                announceMessage(call.simulator, *dialog, message);
        }
        return Json { { "dialogId", dialog->id } };
    });

    // The earlier handler has to be fetched before the next call registers a new one under the
    // same name. For the same reason registerSmsMethods must run after the functions whose
    // messenger methods it wraps; otherwise this is empty and only SMS dialogs are listed.
    const Simulator::RpcHandler opened = simulator.rpcMethod(vrok, QStringLiteral("getOpenedDialogsByManager"));
    simulator.addRpcMethod(vrok, QStringLiteral("getOpenedDialogsByManager"), [book, opened](const RpcCall &call) {
        Json list = opened ? opened(call) : Json::array();
        if (!list.is_array())
            list = Json::array();
        for (const SmsDialog &dialog : book->dialogs)
            list.push_back(listEntry(dialog));
        return list;
    });
    const Simulator::RpcHandler history = simulator.rpcMethod(vrok, QStringLiteral("getClientHistoryMessages"));
    simulator.addRpcMethod(vrok, QStringLiteral("getClientHistoryMessages"), [book, history](const RpcCall &call) {
        // The dialogId is checked before any delegation, so a call without it is refused for other
        // kinds of dialog as well.
        const std::string id = textParam(call.params, "dialogId").toStdString();
        if (const SmsDialog *dialog = find(*book, id)) {
            // A missing or non-integer limit counts as 25. Indexing params is possible here
            // because textParam has already established that it is an object.
            const int limit
                = call.params.value("limit", Json(25)).is_number_integer() ? call.params["limit"].get<int>() : 25;
            return historyPage(*dialog, call.params.value("messageId", Json()), limit);
        }
        return history ? history(call) : Json { { "messages", Json::array() } };
    });
    const Simulator::RpcHandler send = simulator.rpcMethod(vrok, QStringLiteral("sendMessage"));
    simulator.addRpcMethod(vrok, QStringLiteral("sendMessage"), [book, send](const RpcCall &call) {
        const std::string id = textParam(call.params, "dialogId").toStdString();
        SmsDialog *dialog = find(*book, id);
        // Other dialogs go to the earlier handler with the call unchanged; managerId and msg are
        // checked here for SMS dialogs only.
        if (!dialog)
            return send ? send(call) : Json(true);
        textParam(call.params, "managerId");
        const std::string text = textParam(call.params, "msg").toStdString();
        if (text.empty())
            throw RpcError(-32602, QStringLiteral("Empty message"));
        // Stored and listed as sent before the echo test, so a test that turns the echo off can
        // still find the message through "sms/state" or the history.
        const Json message = addMessage(*book, *dialog, text, true);
        book->sent.push_back(Json { { "dialogId", id }, { "text", text }, { "from", dialog->smsNumber } });
        if (book->echo)
            announceMessage(call.simulator, *dialog, message);
        return Json(true);
    });
    const Simulator::RpcHandler close = simulator.rpcMethod(vrok, QStringLiteral("closeDialog"));
    simulator.addRpcMethod(vrok, QStringLiteral("closeDialog"), [book, close](const RpcCall &call) {
        const std::string id = textParam(call.params, "dialogId").toStdString();
        for (auto it = book->dialogs.begin(); it != book->dialogs.end(); ++it) {
            if (it->id == id) {
                // Checked before the erase, so a call without managerId leaves the dialog open.
                textParam(call.params, "managerId");
                // The erase invalidates the iterator, hence the return from inside the loop. The
                // announcement uses id, a separate copy that outlives the dialog.
                book->dialogs.erase(it);
                announceClosed(call.simulator, id);
                return Json(true);
            }
        }
        return close ? close(call) : Json(true);
    });

    // A control handler receives only the body, not an RpcCall, so the simulator is captured by
    // reference and must outlive this route.
    simulator.addControlRoute(QStringLiteral("sms/incoming"), [book, &simulator](const Json &body) {
        const std::string phone = digits(body.value("phone", std::string()));
        if (phone.empty())
            return Json { { "error", "phone has no digits" } };
        SmsDialog *dialog = findByPhone(*book, phone);
        if (!dialog) {
            const Json list = senders(simulator);
            std::string number = body.value("smsNumber", std::string());
            std::string integration = "telnyx";
            // The first sender supplies both number and integration when the test names no number:
            // with the default senders that is +14155550100 and telnyx. A number given in the body
            // keeps "telnyx". For a phone with an open dialog, smsNumber isn't read at all.
            if (number.empty() && list.is_array() && !list.empty()) {
                number = list[0].value("n_alias", std::string());
                integration = list[0].value("integration", std::string("telnyx"));
            }
            dialog = &startDialog(*book, phone, number, integration);
        }
        const Json message = addMessage(*book, *dialog, body.value("text", std::string("Hello")), false);
        // Announced whatever the echo setting, which concerns only the manager's own sends.
        announceMessage(simulator, *dialog, message);
        return Json { { "dialogId", dialog->id }, { "messageId", message["message_id"] } };
    });
    simulator.addControlRoute(QStringLiteral("sms/echo"), [book](const Json &body) {
        // A body without "enabled" turns the echo on.
        book->echo = body.value("enabled", true);
        return Json { { "echo", book->echo } };
    });
    simulator.addControlRoute(QStringLiteral("sms/state"), [book](const Json &) {
        Json dialogs = Json::array();
        for (const SmsDialog &d : book->dialogs)
            dialogs.push_back(Json { { "id", d.id }, { "phone", d.phone }, { "smsNumber", d.smsNumber },
                { "integration", d.integration }, { "messages", d.messages } });
        return Json { { "dialogs", dialogs }, { "sent", book->sent } };
    });
    // Assigns into the shared book rather than replacing the pointer, so every handler sees the
    // reset. The sent list is cleared too and message numbering restarts at sms-msg-1. No closing
    // events are announced for the dropped dialogs.
    simulator.addControlRoute(QStringLiteral("sms/reset"), [book](const Json &) {
        *book = SmsBook {};
        return Json { { "reset", true } };
    });
}

} // namespace telvana::simulator
