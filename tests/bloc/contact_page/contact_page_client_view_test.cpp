// The client page: what each direction does and copies, calls through the
// telephony with the call screen's number, and the buttons of a client
// without a phone or with an external CRM.
#include "bloc/contact_book/contact_book_ui_support.h"
#include "bloc/contact_page/contact_page_client_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// The id and name are the same for each direction made here, as the rules under test depend on
// type and value alone.
ClientContact direction(ClientContactType type, const QString &value)
{
    return ClientContact { QStringLiteral("/contact_directions/1"), 1, type, QStringLiteral("work"), value };
}

} // namespace

TEST(ContactPageClientView, DirectionRules)
{
    // `action` is what a tap does, `copied` the text put on the clipboard and `notice` the message
    // shown after copying.
    struct Case {
        ClientContactType type;
        const char *value;
        ClientDirectionAction action;
        const char *copied;
        const char *notice;
    };
    // Only a phone is changed when copied: "+1 (555) 010-01-01" becomes "15550100101". The other
    // types are copied exactly as stored, even an unknown one that has no action.
    const Case cases[] = {
        { ClientContactType::phone, "+1 (555) 010-01-01", ClientDirectionAction::call, "15550100101",
            "Number copied to clipboard" },
        { ClientContactType::email, "olivia@brooks.example", ClientDirectionAction::mail, "olivia@brooks.example",
            "Email copied to clipboard" },
        { ClientContactType::messenger, "https://t.me/olivia", ClientDirectionAction::openLink, "https://t.me/olivia",
            "Link copied to clipboard" },
        { ClientContactType::unknown, "somewhere", ClientDirectionAction::none, "somewhere",
            "Contact copied to clipboard" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const ClientContact d = direction(c.type, QString::fromUtf8(c.value));
        EXPECT_EQ(clientDirectionAction(c.type), c.action);
        EXPECT_EQ(clientDirectionCopiedText(d), QString::fromUtf8(c.copied));
        EXPECT_EQ(clientDirectionCopiedNotice(c.type), QString::fromUtf8(c.notice));
    }
    EXPECT_EQ(clientCallScreenNumber(QStringLiteral("olivia.sip")), QStringLiteral("olivia.sip"));
    // A value with letters, as above, is a SIP name and stays whole; a phone is reduced to its
    // digits.
    EXPECT_EQ(clientCallScreenNumber(QStringLiteral("+1 (555) 010-01-01")), QStringLiteral("15550100101"));
}

TEST(ContactPageClientView, CallsTheMainPhoneAndRefusesASixthCall)
{
    Client client;
    client.id = 9101;
    client.fullName = QStringLiteral("Olivia Brooks");
    client.googleClientId = QStringLiteral("GA1.2.3");
    client.contactDirections.phones.append(direction(ClientContactType::phone, QStringLiteral("+1 (555) 010-01-01")));
    FakeCalls calls;
    QStringList screens;
    ContactPageClientView::Openers openers;
    // Opening the call screen is replaced by a note of the number it would have been given.
    openers.callScreen = [&](const QString &number) { screens << number; };
    ContactPageClientView page(ContactPageClientArgs { client, false }, &calls, nullptr, openers);
    page.pressCall();
    // The telephony gets the phone as it was typed, together with the analytics id, while the call
    // screen gets the digits alone.
    EXPECT_EQ(calls.called, QStringList({ QStringLiteral("+1 (555) 010-01-01|GA1.2.3") }));
    EXPECT_EQ(screens, QStringList({ QStringLiteral("15550100101") }));

    calls.live = 5;
    page.pressCall();
    // The count is still 1 from the first press: with five live calls the second press places
    // none.
    EXPECT_EQ(calls.called.size(), 1);
    EXPECT_TRUE(page.menuButton());

    page.copyDirection(client.contactDirections.phones[0]);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("15550100101"));
}

TEST(ContactPageClientView, WithoutPhoneOrWithExternalCrm)
{
    Client client;
    client.id = 9102;
    client.fullName = QStringLiteral("Marcus Lee");
    // An e-mail alone does not make the client reachable by call or SMS.
    client.contactDirections.emails.append(direction(ClientContactType::email, QStringLiteral("marcus@lee.example")));
    FakeCalls calls;
    bool smsOpened = false;
    ContactPageClientView::Openers openers;
    openers.sms = [&](const QString &, const QString &) { smsOpened = true; };
    // The second argument, true here, says that an external CRM holds the clients.
    ContactPageClientView page(ContactPageClientArgs { client, true }, &calls, nullptr, openers);
    page.pressCall();
    page.pressSms();
    // Both presses are ignored without a phone, and the button's tooltip gives the reason.
    EXPECT_TRUE(calls.called.isEmpty());
    EXPECT_FALSE(smsOpened);
    EXPECT_EQ(page.callButton()->toolTip(), QStringLiteral("Contact has no number"));
    EXPECT_FALSE(page.menuButton()); // no edit or delete with an external CRM
}
