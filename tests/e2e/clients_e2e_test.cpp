// Clients end to end: the real application, signed in as the demo employee
// of a project without an external CRM, creates a client in the mini-CRM
// from the main page's "Create new contact", finds it in the clients tab,
// opens its page and calls its phone through Kamailio; the phone is the SIP
// account of a telvana-sip far end. The phone is typed as people write it:
// the line dials its digits and the call screen names the client. The page's
// "SMS" and the row's "Message" open the SMS chat with the phone; Escape,
// the page's back arrow and Alt+Left come back. The SMS chat's actions menu
// calls its number and creates, then edits, its client; the clients-on-site
// row menu creates a contact, adds to an existing one, writes and edits; a
// deleted client is no longer named on the call bars nor in the history.

#include "e2e_helpers.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
// The new client's phone: the far end registers as this number.
const QString kClientPhone = QStringLiteral("380939876543");
const QString kClientName = QStringLiteral("Zoryana Kvitka");
// A caller no client has yet: the far end registers as this number.
const QString kUnknownCaller = QStringLiteral("380931112244");
const QString kClientPhoneTyped = QStringLiteral("+380 93 987-65-43");
// The number of an SMS chat opened from the dial pad, as an SMS needs it
// (with the plus); the far end registers as that number and answers its calls.
const QString kSmsNumber = QStringLiteral("+380931112255");
const QString kSmsClientName = QStringLiteral("Petro Sydorenko");
// A caller made a client during the call and deleted while it goes on.
const QString kDeletedCaller = QStringLiteral("380931112277");
const QString kDeletedName = QStringLiteral("Yaryna Hordiienko");
// A visitor on the site whose number no client has.
const QString kVisitorPhone = QStringLiteral("+380 93 111 22 66");
const QString kVisitorName = QStringLiteral("Taras Vovk");
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");

class ClientsEndToEnd : public SignedInEndToEnd<ClientsEndToEnd>
{
public:
    static E2eOptions sessionOptions()
    {
        E2eOptions options;
        options.farEndUsers = { kClientPhone, kUnknownCaller, kSmsNumber, kDeletedCaller };
        options.microphoneHz = kMicrophoneHz;
        options.withoutExternalCrm = true;
        return options;
    }

protected:
    // The visitors on the site, fixed for every case (the application reads
    // them once it is signed in): one whose number no client has, and Olivia
    // Brooks, whom the mini-CRM knows (contact 9101).
    void beforeApp() override
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        auto visitor = [now](const QString &name, const QString &phone, const char *clientId) {
            return SimulatorControl::Json { { "fio", name.toStdString() }, { "userfield", phone.toStdString() },
                { "pages", "2" }, { "current_page", "https://shop.example/cart" },
                { "calldate", std::to_string(now - 60) }, { "client_id", clientId }, { "session_duration", 60 } };
        };
        SimulatorControl::Json visitors = SimulatorControl::Json::object();
        visitors["GA1.2.100.1"] = visitor(kVisitorName, kVisitorPhone, "GA1.2.100.1");
        visitors["GA1.2.100.2"]
            = visitor(QStringLiteral("Olivia Brooks"), QStringLiteral("+15550100101"), "GA1.2.100.2");
        visitors["GA1.2.100.2"]["orvntContactId"] = 9101;
        ASSERT_TRUE(
            control.post(QStringLiteral("script"), { { "method", "getRealtimeUsers" }, { "result", visitors } }))
            << "the simulator did not answer";
    }

    // Picks an item of the SMS chat's actions menu as the user does: the menu
    // opens, the item is chosen, the menu closes.
    bool chooseChatAction(const QString &item)
    {
        if (!app->click(QStringLiteral("dialogActionsMenu"))
            || !app->waitShown(QStringLiteral("dialogActionsPopup"), 5000))
            return false;
        const bool chosen = app->choose(QStringLiteral("dialogActionsPopup"), item);
        if (app->waitShown(QStringLiteral("dialogActionsPopup"), 300))
            app->key(QStringLiteral("Escape"), QStringLiteral("dialogActionsPopup"));
        return chosen;
    }

    // The digits of what the selector shows.
    QString digitsOf(const QString &selector)
    {
        QString digits;
        for (const QChar c : app->text(selector).value_or(QString()))
            if (c.isDigit())
                digits += c;
        return digits;
    }

    SimulatorControl control;

    // The objectName of the first shown widget whose name starts with `prefix`.
    QString shownNameStartingWith(const QString &prefix)
    {
        const QStringList widgets = app->dump();
        for (const QString &line : widgets) {
            const QString name = line.section(u'|', 0, 0);
            if (name.startsWith(prefix))
                return name;
        }
        return {};
    }

    // `caller` rings us from its far end (its RTP on `port`); the ringing
    // bar's green key takes the call and the call screen shows it confirmed.
    void answerFrom(const QString &caller, int port, std::unique_ptr<E2eFarEnd> &far)
    {
        far = session->farEnd(caller, port, {},
            { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001"), QStringLiteral("await=CONFIRMED"),
                QStringLiteral("await=ENDED"), QStringLiteral("quit") });
        ASSERT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"), 20000))
            << far->output().toStdString() << app->screen();
        ASSERT_TRUE(app->click(QStringLiteral("ringingAccept"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"), 20000)) << app->transcript();
        ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString();
    }

    // Clicks a button that becomes enabled once the form is valid.
    bool clickWhenEnabled(const QString &selector, int ms = 10000)
    {
        return waitUntil(
            [&] {
                if (app->click(selector))
                    return true;
                waitUntil([] { return false; }, 200);
                return false;
            },
            ms);
    }
};

TEST_F(ClientsEndToEnd, CreatedClientIsFoundInTheClientsTabAndItsPageCallsItsPhone)
{
    auto far = session->farEnd(kClientPhone, 600, { QStringLiteral("--auto-answer"), QStringLiteral("1000") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(far->waitForLine(QStringLiteral("step await-incoming"))) << far->output().toStdString();

    // The contact book opens on the clients; the app bar offers a new contact there.
    ASSERT_TRUE(app->click(QStringLiteral("navTab4"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ClientsView"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("createContact"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("createContact"))) << app->transcript();

    // The editor in create mode: a name and the template's one phone.
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientActionView/fullName"))) << app->screen();
    const QString phoneField = shownNameStartingWith(QStringLiteral("direction_"));
    ASSERT_FALSE(phoneField.isEmpty()) << app->screen();
    ASSERT_TRUE(app->type(QStringLiteral("ContactPageClientActionView/fullName"), kClientName)) << app->transcript();
    ASSERT_TRUE(app->type(QStringLiteral("ContactPageClientActionView/") + phoneField, kClientPhoneTyped))
        << app->transcript();
    ASSERT_TRUE(clickWhenEnabled(QStringLiteral("saveContact"))) << app->screen();
    // Saved, the editor closes over the contact book.
    ASSERT_TRUE(app->waitGone(QStringLiteral("ContactPageClientActionView"))) << app->screen();

    // The search of the clients tab finds the new client.
    ASSERT_TRUE(app->waitShown(QStringLiteral("ClientsView/search_field"))) << app->screen();
    ASSERT_TRUE(app->type(QStringLiteral("ClientsView/search_field"), QStringLiteral("Kvitka"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(kClientName)) << app->screen();

    // Its row unfolds its actions; "Info" opens the client's page.
    ASSERT_TRUE(app->click(kClientName)) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("clientRow/contact_information"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("clientRow/contact_information"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientView"))) << app->screen();
    EXPECT_EQ(app->text(QStringLiteral("ContactPageClientView/name")), kClientName);

    // Its call button calls the phone; the far end answers and hears us.
    ASSERT_TRUE(app->click(QStringLiteral("ContactPageClientView/call"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString();
    EXPECT_NE(far->find(QStringLiteral("incoming 1 from=anna_1001")), -1) << far->output().toStdString();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();
    EXPECT_EQ(app->waitText(QStringLiteral("callStatus"), QStringLiteral("Progress")), QStringLiteral("Progress"))
        << app->screen();
    EXPECT_EQ(app->waitText(QStringLiteral("callName"), kClientName), kClientName) << app->screen();

    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
    EXPECT_TRUE(app->waitGone(QStringLiteral("CallView"))) << app->transcript();

    // The page's "SMS": the SMS chat with the client's phone; Escape comes back.
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientView"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("ContactPageClientView/sms"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->transcript();
    EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("smsChatPhone"), QStringLiteral("987")).contains(u"987"))
        << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientView"))) << app->screen();

    // The page's back arrow returns to the clients tab, whose row's "Message"
    // opens the same SMS chat.
    ASSERT_TRUE(app->click(QStringLiteral("ContactPageClientView/pageBack"))) << app->screen();
    ASSERT_TRUE(app->waitGone(QStringLiteral("ContactPageClientView"))) << app->screen();
    ASSERT_TRUE(app->waitShown(kClientName)) << app->screen();
    if (!app->waitShown(QStringLiteral("clientRow/send_message"), 1000))
        ASSERT_TRUE(app->click(kClientName)) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("clientRow/send_message"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("clientRow/send_message"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->transcript();
    EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("smsChatPhone"), QStringLiteral("987")).contains(u"987"))
        << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Alt+Left"))) << app->transcript();
    EXPECT_TRUE(app->waitShown(QStringLiteral("ClientsView"))) << app->screen();
}

TEST_F(ClientsEndToEnd, AnUnknownCallersNumberAddedToAClientNamesTheCallOnItsScreen)
{
    std::unique_ptr<E2eFarEnd> far;
    ASSERT_NO_FATAL_FAILURE(answerFrom(kUnknownCaller, 700, far));
    EXPECT_EQ(app->waitText(QStringLiteral("callCreateContactLabel"), QStringLiteral("Create contact")),
        QStringLiteral("Create contact"))
        << app->screen();

    // "Create contact", then "Add to existing": the clients to choose from.
    ASSERT_TRUE(app->click(QStringLiteral("callCreateContact"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("addToExisting"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("addToExisting"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("selectContactBox/search_field"))) << app->screen();
    ASSERT_TRUE(app->type(QStringLiteral("selectContactBox/search_field"), QStringLiteral("Marcus")))
        << app->transcript();
    ASSERT_TRUE(eventually([&] {
        const auto rows = app->text(QStringLiteral("selectContactBox/clientRow"));
        return rows && rows->contains(QStringLiteral("Marcus Lee"));
    })) << app->screen();

    // The client's editor takes the number; saved, the call screen names the caller
    // after the client and offers to edit it.
    ASSERT_TRUE(app->click(QStringLiteral("selectContactBox/clientRow/rowButton"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientActionView/saveContact"))) << app->screen();
    ASSERT_TRUE(eventually([&] { return app->click(QStringLiteral("saveContact"), 2000); })) << app->screen();
    ASSERT_TRUE(app->waitGone(QStringLiteral("ContactPageClientActionView"))) << app->screen();
    EXPECT_TRUE(app->waitGone(QStringLiteral("selectContactBox"))) << app->screen();
    EXPECT_EQ(app->waitText(QStringLiteral("callName"), QStringLiteral("Marcus Lee")), QStringLiteral("Marcus Lee"))
        << app->screen();
    EXPECT_EQ(app->waitText(QStringLiteral("callCreateContactLabel"), QStringLiteral("Edit contact")),
        QStringLiteral("Edit contact"))
        << app->screen();

    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
}

TEST_F(ClientsEndToEnd, TheSmsChatsMenuCallsItsNumberAndCreatesThenEditsItsClient)
{
    auto far = session->farEnd(kSmsNumber, 650, { QStringLiteral("--auto-answer"), QStringLiteral("1000") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(far->waitForLine(QStringLiteral("step await-incoming"))) << far->output().toStdString();

    // The SMS chat of a number typed on the dial pad.
    ASSERT_TRUE(app->type(QStringLiteral("dialerNumber"), QStringLiteral("+"))) << app->transcript();
    for (const QChar digit : kSmsNumber.mid(1))
        ASSERT_TRUE(app->click(QStringLiteral("dialerKey_") + digit)) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("dialerSms"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("dialogActionsMenu"))) << app->screen();

    // "Call": the call screen, and the far end hears us.
    ASSERT_TRUE(chooseChatAction(QStringLiteral("Call"))) << app->screen();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString() << app->transcript();
    EXPECT_NE(far->find(QStringLiteral("incoming 1 from=anna_1001")), -1) << far->output().toStdString();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->transcript();

    // "Create contact": the editor with the chat's number; saved, only the editor closes.
    ASSERT_TRUE(chooseChatAction(QStringLiteral("Create contact"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientActionView/fullName"))) << app->screen();
    const QString phoneField = shownNameStartingWith(QStringLiteral("direction_"));
    ASSERT_FALSE(phoneField.isEmpty()) << app->screen();
    EXPECT_TRUE(digitsOf(QStringLiteral("ContactPageClientActionView/") + phoneField).endsWith(kSmsNumber.right(9)))
        << app->screen();
    ASSERT_TRUE(app->type(QStringLiteral("ContactPageClientActionView/fullName"), kSmsClientName)) << app->transcript();
    ASSERT_TRUE(clickWhenEnabled(QStringLiteral("saveContact"))) << app->screen();
    ASSERT_TRUE(app->waitGone(QStringLiteral("ContactPageClientActionView"))) << app->screen();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->transcript();

    // The chat now holds the client: "Edit contact" opens it in the editor.
    ASSERT_TRUE(eventually([&] { return chooseChatAction(QStringLiteral("Edit contact")); })) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientActionView/fullName"))) << app->screen();
    EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("ContactPageClientActionView/fullName"), kSmsClientName)
                    .contains(kSmsClientName))
        << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    ASSERT_TRUE(app->waitGone(QStringLiteral("ContactPageClientActionView"))) << app->screen();
    EXPECT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->transcript();
}

TEST_F(ClientsEndToEnd, TheClientsOnSiteRowMenuCreatesAddsWritesAndEdits)
{
    ASSERT_TRUE(app->click(QStringLiteral("navTab3"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ClientsOnSiteView"))) << app->screen();
    ASSERT_TRUE(app->waitShown(kVisitorName, 20000)) << app->screen();
    const QString row = QStringLiteral("ClientsOnSiteView/");
    auto openRow = [&](const QString &name, const QString &item) {
        if (!app->waitShown(row + item, 1000))
            app->click(name);
        return app->waitShown(row + item, 5000);
    };

    // "Message": the SMS chat with the visitor's number; Escape comes back.
    ASSERT_TRUE(openRow(kVisitorName, QStringLiteral("send_message"))) << app->screen();
    ASSERT_TRUE(app->click(row + QStringLiteral("send_message"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->transcript();
    EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("smsChatPhone"), QStringLiteral("22")).contains(u"66"))
        << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();

    // "Add to existing": the clients to choose from.
    ASSERT_TRUE(openRow(kVisitorName, QStringLiteral("add_to_contact"))) << app->screen();
    ASSERT_TRUE(app->click(row + QStringLiteral("add_to_contact"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("addContactToExistingModalBottomSheet/search_field"))) << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    ASSERT_TRUE(app->waitGone(QStringLiteral("addContactToExistingModalBottomSheet"))) << app->screen();

    // "Create new contact": the editor with the visitor's name and number.
    ASSERT_TRUE(openRow(kVisitorName, QStringLiteral("add_contact"))) << app->screen();
    ASSERT_TRUE(app->click(row + QStringLiteral("add_contact"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientActionView/fullName"))) << app->screen();
    EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("ContactPageClientActionView/fullName"), kVisitorName)
                    .contains(kVisitorName))
        << app->screen();
    const QString phoneField = shownNameStartingWith(QStringLiteral("direction_"));
    ASSERT_FALSE(phoneField.isEmpty()) << app->screen();
    EXPECT_TRUE(
        digitsOf(QStringLiteral("ContactPageClientActionView/") + phoneField).endsWith(QStringLiteral("931112266")))
        << app->screen();
    ASSERT_TRUE(clickWhenEnabled(QStringLiteral("saveContact"))) << app->screen();
    ASSERT_TRUE(app->waitGone(QStringLiteral("ContactPageClientActionView"))) << app->screen();

    // "Edit contact" of the known visitor: the editor with the client's own name.
    ASSERT_TRUE(openRow(QStringLiteral("Olivia Brooks"), QStringLiteral("edit"))) << app->screen();
    ASSERT_TRUE(app->click(row + QStringLiteral("edit"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientActionView/fullName"))) << app->screen();
    EXPECT_TRUE(waitTextContaining(
        *app, QStringLiteral("ContactPageClientActionView/fullName"), QStringLiteral("Olivia Brooks"))
                    .contains(u"Olivia Brooks"))
        << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    EXPECT_TRUE(app->waitGone(QStringLiteral("ContactPageClientActionView"))) << app->screen();
}

TEST_F(ClientsEndToEnd, ADeletedClientIsNamedNeitherOnTheCallBarsNorInTheHistory)
{
    std::unique_ptr<E2eFarEnd> far;
    ASSERT_NO_FATAL_FAILURE(answerFrom(kDeletedCaller, 750, far));

    // The caller becomes a client from the call screen, and the call is named after it.
    ASSERT_TRUE(app->click(QStringLiteral("callCreateContact"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("createNewContact"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("createNewContact"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ContactPageClientActionView/fullName"))) << app->screen();
    ASSERT_TRUE(app->type(QStringLiteral("ContactPageClientActionView/fullName"), kDeletedName)) << app->transcript();
    ASSERT_TRUE(clickWhenEnabled(QStringLiteral("saveContact"))) << app->screen();
    ASSERT_TRUE(app->waitGone(QStringLiteral("ContactPageClientActionView"))) << app->screen();
    ASSERT_EQ(app->waitText(QStringLiteral("callName"), kDeletedName), kDeletedName) << app->screen();

    // On the main page the call's bar names the client, and so does the history.
    ASSERT_TRUE(app->click(QStringLiteral("callBack"))) << app->screen();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    ASSERT_EQ(app->waitText(QStringLiteral("activeCallBar/activeName"), kDeletedName), kDeletedName) << app->screen();
    ASSERT_TRUE(control.post(QStringLiteral("callRecord"),
        { { "caller", kDeletedCaller.toStdString() }, { "dst", "1001" }, { "disposition", "ANSWERED" },
            { "billsec", 12 }, { "call_type", "in" } }))
        << "the simulator took no call record";
    const QString topRow = QStringLiteral("myCallsList/callHistoryRow");
    // The history's top row once it shows `needle` (the list is read again on coming back to the tab).
    auto historyShows = [&](const std::function<bool(const QString &)> &wanted, QString &row) {
        return eventually(
            [&] {
                if (!app->click(QStringLiteral("navTab1")) || !app->waitShown(topRow, 5000))
                    return false;
                row = app->text(topRow).value_or(QString());
                if (wanted(row))
                    return true;
                app->click(QStringLiteral("navTab2"));
                app->waitShown(QStringLiteral("DialerView"), 5000);
                return false;
            },
            30000);
    };
    QString history;
    ASSERT_TRUE(historyShows([](const QString &row) { return row.contains(kDeletedName); }, history))
        << history.toStdString() << app->screen();

    // The client's page deletes it.
    ASSERT_TRUE(app->click(QStringLiteral("navTab4"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ClientsView/search_field"))) << app->screen();
    ASSERT_TRUE(app->type(QStringLiteral("ClientsView/search_field"), QStringLiteral("Hordiienko")))
        << app->transcript();
    // (The call's bar shows the name too: the row is the one in the clients tab.)
    const QString listed = QStringLiteral("ClientsView/clientRow/title");
    ASSERT_EQ(app->waitText(listed, kDeletedName), kDeletedName) << app->screen();
    ASSERT_TRUE(app->click(listed)) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("clientRow/contact_information"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("clientRow/contact_information"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("ContactPageClientView"))) << app->transcript();
    ASSERT_TRUE(app->choose(QStringLiteral("ContactPageClientView/clientMenu"), QStringLiteral("Remove contact")))
        << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("removeContactDialog"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("removeContactDialog/yes"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();

    // The call's bar and the history show the number again.
    EXPECT_TRUE(eventually([&] {
        const QString shown = app->text(QStringLiteral("activeCallBar/activeName")).value_or(kDeletedName);
        return !shown.contains(kDeletedName)
            && digitsOf(QStringLiteral("activeCallBar/activeName")).endsWith(kDeletedCaller.right(9));
    })) << app->screen();
    EXPECT_TRUE(historyShows(
        [](const QString &row) {
            QString digits;
            for (const QChar c : row)
                if (c.isDigit())
                    digits += c;
            return !row.contains(kDeletedName) && digits.contains(kDeletedCaller.right(9));
        },
        history))
        << history.toStdString() << app->screen();

    ASSERT_TRUE(app->click(QStringLiteral("activeEnd"))) << app->screen();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
}

} // namespace
