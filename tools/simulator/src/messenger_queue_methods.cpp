// The demo project's dialogs as state: a queue of client dialogs waiting for a
// manager and the manager's open dialogs. Taking moves the first waiting
// dialog into the open list, closing and handing over remove an open one, and
// each change the server would announce goes out on the messenger channels
// ("/notify/<project id>") as the server's dialog event.
//
// Control routes (POST /_control/<route>, JSON bodies):
// - "dialogs/arrive" {"integrationName", "userName", "lastMessage"} (all
//   optional): a new client dialog joins the queue; answers {"dialogId", "queue"}.
// - "dialogs/close" {"dialogId", "autoClosed"}: the server closes an open
//   dialog (for want of an answer when autoClosed); answers {"closed": bool}.
// - "dialogs/state": answers {"queue": [...], "opened": [...]} as they stand.
// - "dialogs/reset": the queue and the open list as at start.
#include "simulator.h"

#include <memory>

namespace telvana::simulator
{

namespace
{

// The whole state of the dialogs. `queue` is taken from the front and filled at the back;
// `started` tells that the lists are valid, either seeded or restored, and must not be seeded
// again.
struct DialogBook {
    bool started = false;
    Json queue = Json::array();
    Json opened = Json::array(); // in the server's order: the newest last
    // Goes into the id of the next arrival. Seeding sets it to 4, so the first one is "dlg-new-4".
    int nextArrival = 1;
};

// Builds a full dialog record around the four values that vary. The message time is a fixed one;
// demoOpened() replaces it when the demo message has its own.
Json queuedDialog(
    const std::string &id, const std::string &channel, const std::string &userName, const std::string &lastMessage)
{
    return Json { { "id", id }, { "external_chat_id", "ext-" + id }, { "userName", userName },
        { "integrationName", channel }, { "googleClientId", "GA1.2.1730009999." + id }, { "fio", "" }, { "phone", "" },
        { "lastMessage", lastMessage }, { "lastMessageMediaType", nullptr }, { "direction", 1 },
        { "transferredByFio", nullptr }, { "lastMessageTime", 1765700900 } };
}

// The demo's dialogs (kept in a shape of their own) as the service lists them.
Json demoOpened(const Json &demo)
{
    Json out = Json::array();
    for (const Json &d : demo) {
        // An entry that already has "external_chat_id" is in the service's shape and passes
        // through unchanged.
        if (!d.is_object() || d.contains("external_chat_id")) {
            out.push_back(d);
            continue;
        }
        const std::string id = d.value("id", std::string());
        const Json &messages = d.value("messages", Json::array());
        // Without messages this is an empty object, so the defaults below apply: an empty text and
        // direction 1, as for a message from the client.
        const Json last = messages.empty() ? Json::object() : messages.back();
        Json dialog = queuedDialog(id, d.value("channel", std::string("chat")), d.value("clientName", std::string()),
            last.value("text", std::string()));
        dialog["direction"] = last.value("from", std::string("client")) == "manager" ? 0 : 1;
        if (last.contains("time"))
            dialog["lastMessageTime"] = last["time"];
        out.push_back(dialog);
    }
    return out;
}

// Seeds the book at its first use and does nothing afterwards. Handlers call it before they touch
// the lists; a change made earlier would be overwritten by the seeding.
void startBook(DialogBook &book, const Simulator &simulator)
{
    if (book.started)
        return;
    book.started = true;
    const auto golden = simulator.fixtures().find(QStringLiteral("messenger_opened_dialogs"));
    const auto demo = simulator.fixtures().find(QStringLiteral("demo/dialogs"));
    // The golden answer is used as it is, the demo dialogs are converted first, and with neither
    // the open list starts empty.
    book.opened = golden ? *golden : (demo ? demoOpened(*demo) : Json::array());
    book.queue
        = Json::array({ queuedDialog("dlg-queue-1", "telegram", "Telegram client 5531044", "Hello, I have a question"),
            queuedDialog("dlg-queue-2", "viber", "Viber client 7720", "Is anyone there?"),
            queuedDialog("dlg-queue-3", "chat", "Unknown User", "Hi!") });
    book.nextArrival = 4;
}

// Some handlers drop the result and call this just for the check. They do so before touching the
// book, so a refused call changes nothing.
QString textParam(const Json &params, const char *key)
{
    if (!params.is_object() || !params.contains(key) || !params[key].is_string())
        throw RpcError(-32602, QStringLiteral("Invalid params: %1").arg(QString::fromLatin1(key)));
    return QString::fromStdString(params[key].get<std::string>());
}

// Sends a server event to every open messenger channel.
void announce(Simulator &simulator, const Json &event)
{
    const QByteArray text = QByteArray::fromStdString(event.dump());
    // The event goes to the channels open at this moment; with no messenger channel open, nothing
    // is sent.
    for (const QString &channel : simulator.openChannels()) {
        if (channel.startsWith(QStringLiteral("/notify/")))
            simulator.pushEvent(channel, text);
    }
}

// Tells whether the dialog was in the list, which the closing handlers use to announce real
// closings alone. The erase invalidates the iterator, so the loop has to be left at once.
bool removeOpened(DialogBook &book, const std::string &dialogId)
{
    for (auto it = book.opened.begin(); it != book.opened.end(); ++it) {
        if (it->value("id", std::string()) == dialogId) {
            book.opened.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace

void registerMessengerQueue(Simulator &simulator)
{
    // Every handler below holds this pointer, so they share one book and keep it alive after this
    // function has returned.
    auto book = std::make_shared<DialogBook>();
    const QString vrok = QStringLiteral("/vrok");
    simulator.addStatePart(
        QStringLiteral("dialogQueue"),
        [book] {
            // A book that was never used is saved as null. The restore below ignores that, and the
            // next run seeds itself from its data.
            if (!book->started)
                return Json(nullptr);
            return Json { { "queue", book->queue }, { "opened", book->opened }, { "nextArrival", book->nextArrival } };
        },
        [book](const Json &saved) {
            if (!saved.is_object())
                return;
            // Marks the restored lists as valid; otherwise the next call would seed over them.
            book->started = true;
            book->queue = saved.value("queue", Json::array());
            book->opened = saved.value("opened", Json::array());
            book->nextArrival = saved.value("nextArrival", 4);
        });

    simulator.addRpcMethod(vrok, QStringLiteral("getOpenedDialogsByManager"), [book](const RpcCall &call) {
        textParam(call.params, "managerId");
        startBook(*book, call.simulator);
        return book->opened;
    });
    simulator.addRpcMethod(vrok, QStringLiteral("getDialogsWithOutManager"), [book](const RpcCall &call) {
        textParam(call.params, "managerId");
        startBook(*book, call.simulator);
        // Answers the number of waiting dialogs, not the dialogs themselves: 3 right after
        // seeding.
        return Json(book->queue.size());
    });
    simulator.addRpcMethod(vrok, QStringLiteral("assignFreeDialogToManager"), [book](const RpcCall &call) {
        const QString managerId = textParam(call.params, "managerId");
        startBook(*book, call.simulator);
        if (book->queue.empty())
            throw RpcError(-32000, QStringLiteral("No free dialogs"));
        // A copy, because the erase on the next line destroys the queue's own element.
        Json dialog = book->queue.front();
        book->queue.erase(book->queue.begin());
        book->opened.push_back(dialog);
        const std::string id = dialog["id"].get<std::string>();
        announce(call.simulator,
            Json { { "eventid", "dialog_taken_vrok" },
                { "text", { { "dialog_id", id }, { "manager_id", managerId.toStdString() } } } });
        return Json { { "dialogId", id } };
    });
    simulator.addRpcMethod(vrok, QStringLiteral("closeDialog"), [book](const RpcCall &call) {
        textParam(call.params, "managerId");
        const std::string id = textParam(call.params, "dialogId").toStdString();
        startBook(*book, call.simulator);
        // Closing a dialog that is not open still answers true, but no event goes out.
        if (removeOpened(*book, id))
            announce(call.simulator,
                Json { { "eventid", "dialog_closed_vrok" },
                    { "text", { { "dialog_id", id }, { "isAutoClosedByTimeout", false } } } });
        return Json(true);
    });
    simulator.addRpcMethod(vrok, QStringLiteral("transferDialog"), [book](const RpcCall &call) {
        // A missing "projectId" reads as null and is refused, and so is a number sent as text,
        // such as "7".
        if (!call.params.is_object() || !call.params.value("projectId", Json()).is_number_integer())
            throw RpcError(-32602, QStringLiteral("Invalid params: projectId"));
        const std::string id = textParam(call.params, "dialogId").toStdString();
        if (textParam(call.params, "fromManagerId") == textParam(call.params, "toManagerId"))
            throw RpcError(-32000, QStringLiteral("Dialog is already assigned to this manager"));
        startBook(*book, call.simulator);
        // The dialog simply leaves the open list; the book does not record the new manager, and no
        // event is sent.
        removeOpened(*book, id);
        return Json(true);
    });

    simulator.addControlRoute(QStringLiteral("dialogs/arrive"), [book, &simulator](const Json &body) {
        startBook(*book, simulator);
        // The number is used and then raised, so "dlg-new-4" is followed by "dlg-new-5". It is
        // part of the saved state, which keeps ids from repeating after a restore.
        const std::string id = "dlg-new-" + std::to_string(book->nextArrival++);
        Json dialog = queuedDialog(id, body.value("integrationName", std::string("telegram")),
            body.value("userName", std::string("New client")), body.value("lastMessage", std::string("Hello!")));
        book->queue.push_back(dialog);
        announce(simulator,
            Json { { "eventid", "new_dialog_vrok" },
                { "text",
                    { { "dialog_id", id }, { "integration", dialog["integrationName"] },
                        { "client", dialog["userName"] } } } });
        // The count includes the new dialog: 4 for the first arrival in a freshly seeded book.
        return Json { { "dialogId", id }, { "queue", book->queue.size() } };
    });
    simulator.addControlRoute(QStringLiteral("dialogs/close"), [book, &simulator](const Json &body) {
        startBook(*book, simulator);
        const std::string id = body.value("dialogId", std::string());
        const bool closed = removeOpened(*book, id);
        if (closed)
            announce(simulator,
                Json { { "eventid", "dialog_closed_vrok" },
                    { "text",
                        { { "dialog_id", id }, { "isAutoClosedByTimeout", body.value("autoClosed", false) } } } });
        return Json { { "closed", closed } };
    });
    simulator.addControlRoute(QStringLiteral("dialogs/state"), [book, &simulator](const Json &) {
        startBook(*book, simulator);
        return Json { { "queue", book->queue }, { "opened", book->opened } };
    });
    // Assigns into the shared book instead of replacing it, so the other handlers see the reset.
    // The lists stay empty until the next call seeds them from the fixtures.
    simulator.addControlRoute(QStringLiteral("dialogs/reset"), [book](const Json &) {
        *book = DialogBook {};
        return Json { { "reset", true } };
    });
}

} // namespace telvana::simulator
