/*
 * Turns the callbacks of an events listener into text, so that a test can compare two string lists
 * instead of setting up a mock for each callback. recordingListener fills a list that the caller
 * owns, and allEventKinds supplies raw JSON messages, each with the exact line such a listener
 * must write once the message is decoded. A change to the format of a line in one of them
 * therefore has to be made in the other too. Longer messages are read from fixture files, and
 * PrintTo keeps failed comparisons readable.
 */
#pragma once

// A listener that writes one line per callback it receives, with the decoded
// arguments, so that tests compare what each listener heard.

#include "models/events_listener.h"
#include "models/messenger_wss_dialog_chat.h"
#include "models/messenger_wss_media_error.h"
#include "models/messenger_wss_media_uploaded.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace telvana::test
{

inline QString orNone(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("<none>");
}

// Every callback set; each appends to `heard`, then throws when `failing`.
inline std::shared_ptr<EventsListener> recordingListener(QStringList &heard, bool failing = false)
{
    auto l = std::make_shared<EventsListener>();
    // Each callback keeps its own copy of this lambda, but all of them write to the same list by
    // reference, so the list must outlive the listener. The line is added before the throw: a
    // failing listener still shows that it was called.
    auto note = [&heard, failing](const QString &line) {
        heard << line;
        if (failing)
            throw std::runtime_error("listener failed");
    };
    l->onNewDialogEvent = [note] { note(QStringLiteral("newDialog")); };
    l->onDialogTakenEvent = [note] { note(QStringLiteral("dialogTaken")); };
    // The flag is written as a number, so a dialog closed by timeout ends in 1, as in
    // "dialogClosed dlg-1 1".
    l->onDialogClosedEvent
        = [note](const QString &id, bool auto_) { note(QStringLiteral("dialogClosed %1 %2").arg(id).arg(auto_)); };
    // Both values go into one arg call, which fills the two places at once; a "%2" inside the
    // first value is then left as text.
    l->onOutBoundCallEvent
        = [note](const QString &to, const QString &from) { note(QStringLiteral("outbound %1 %2").arg(to, from)); };
    l->onLiveEvent = [note](const QString &client) { note(QStringLiteral("live ") + client); };
    // Only the name is taken from the payload. Without a fullName key the line ends after the
    // caller and a space, and no exception is thrown.
    l->onCrmData = [note](const QString &caller, const Json &text) {
        note(QStringLiteral("crm %1 %2").arg(caller, QString::fromStdString(text.value("fullName", std::string()))));
    };
    l->onTransferCall = [note](const QString &origin, const QString &caller, const QString &to,
                            const std::optional<QString> &client) {
        note(QStringLiteral("transfer %1 %2 %3 %4").arg(origin, caller, to, orNone(client)));
    };
    l->onContactsSyncedMiniCrm = [note] { note(QStringLiteral("contactsSynced")); };
    // Messages are counted, not quoted: in "chat dlg-40210 1 Telegram client 5531029" the 1 is the
    // count and the rest is the client.
    l->onChatMessage = [note](const MessengerWSSDialogChat &chat) {
        note(QStringLiteral("chat %1 %2 %3").arg(chat.dialogId).arg(chat.messages.size()).arg(chat.client));
    };
    l->onChatMediaMessageError = [note](const MessengerWSSMediaError &e) {
        note(QStringLiteral("mediaError %1 %2 %3").arg(e.id, e.dialogId, e.fileName));
    };
    l->onChatMediaUploaded = [note](const MessengerWSSMediaUploaded &u) {
        note(QStringLiteral("mediaUploaded %1 %2").arg(u.id, u.dialogId));
    };
    l->onReceivedPhoneNumber = [note](const QString &dialog, const QString &phone) {
        note(QStringLiteral("phone %1 %2").arg(dialog, phone));
    };
    l->onReceivedClientData = [note](const QString &dialog, const std::optional<QString> &phone) {
        note(QStringLiteral("clientData %1 %2").arg(dialog, orNone(phone)));
    };
    l->onDialogTransferVrok = [note](const QString &name) { note(QStringLiteral("dialogTransfer ") + name); };
    l->onStaffWasRemovedFromPowerDialer = [note](const QString &sip) { note(QStringLiteral("pdRemoved ") + sip); };
    l->onStaffWasAddedToPowerDialer = [note](const QString &sip) { note(QStringLiteral("pdAdded ") + sip); };
    l->onPowerDialerHasNewNumbers = [note](const QString &sip) { note(QStringLiteral("pdNumbers ") + sip); };
    return l;
}

inline Json fixture(const char *name)
{
    // The directory macro must expand to a string literal, since it is joined to "/service/" at
    // compile time.
    QFile file(QStringLiteral(TELVANA_TEST_FIXTURES_DIR "/service/") + QString::fromLatin1(name));
    // Stops with the file's name; going on would end in a parse error about empty text that names
    // no file.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("fixture missing: ") + name);
    return Json::parse(file.readAll().toStdString());
}

struct EventCase {
    Json message;
    QString heard;
};

// One message of each of the seventeen kinds and the line a recorder writes for it.
inline QList<EventCase> allEventKinds()
{
    // The cases stand in the order in which recordingListener sets its callbacks. Payload shapes
    // differ on purpose: most kinds nest their fields under "text", the power dialer ones keep
    // sipname at the top level, and the dialog id is spelled both dialog_id and dialogId.
    return {
        { Json { { "eventid", "new_dialog_vrok" } }, QStringLiteral("newDialog") },
        { Json { { "eventid", "dialog_taken_vrok" } }, QStringLiteral("dialogTaken") },
        { Json { { "eventid", "dialog_closed_vrok" },
              { "text", { { "dialog_id", "dlg-1" }, { "isAutoClosedByTimeout", true } } } },
            QStringLiteral("dialogClosed dlg-1 1") },
        { Json { { "eventid", "outboundCall" }, { "text", { { "to", "380501112233" }, { "from", "101" } } } },
            QStringLiteral("outbound 380501112233 101") },
        { Json { { "eventid", "live" }, { "text", { { "data", { { "clientId", "c-77" } } } } } },
            QStringLiteral("live c-77") },
        { fixture("events_crm_data.json"), QStringLiteral("crm 380671234567 Maria Kowalska") },
        { Json { { "eventid", "transferCall" },
              { "text", { { "originClid", "380441" }, { "caller", "102" }, { "to", "103" }, { "clientId", "c-9" } } } },
            QStringLiteral("transfer 380441 102 103 c-9") },
        { Json { { "eventid", "contactsSyncedMiniCrm" } }, QStringLiteral("contactsSynced") },
        { fixture("events_message_from_vrok.json"), QStringLiteral("chat dlg-40210 1 Telegram client 5531029") },
        { fixture("events_message_media_download_fail.json"),
            QStringLiteral("mediaError md-7d4410 dlg-40210 catalogue_winter.zip") },
        { fixture("events_message_media_uploaded.json"), QStringLiteral("mediaUploaded md-91bd07 dlg-40210") },
        { Json { { "eventid", "receivedPhoneNumber" },
              { "text", { { "dialog_id", "dlg-2" }, { "phone", "380679998877" } } } },
            QStringLiteral("phone dlg-2 380679998877") },
        { Json { { "eventid", "receivedClientData" },
              { "text", { { "dialogId", "dlg-3" }, { "clientPhoneNumber", nullptr } } } },
            QStringLiteral("clientData dlg-3 <none>") },
        { Json { { "eventid", "dialog_transfer_vrok" }, { "text", { { "from_manager_fio", "Olena Shevchuk" } } } },
            QStringLiteral("dialogTransfer Olena Shevchuk") },
        { Json { { "eventid", "staffWasRemovedFromPowerDialer" }, { "sipname", "sip-101" } },
            QStringLiteral("pdRemoved sip-101") },
        { Json { { "eventid", "staffWasAddedToPowerDialer" }, { "sipname", "sip-101" } },
            QStringLiteral("pdAdded sip-101") },
        { Json { { "eventid", "powerDialerHasNewNumbers" }, { "sipname", "sip-101" } },
            QStringLiteral("pdNumbers sip-101") },
    };
}

} // namespace telvana::test

// gtest finds PrintTo through the namespace of its argument, so it has to be declared where
// QString lives, which is not the global namespace when Qt is built with one of its own.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
