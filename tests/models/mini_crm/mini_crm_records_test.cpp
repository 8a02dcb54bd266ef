/*
 * Checks the records of the contact book: clients with their contacts and organizations, pages of
 * clients, access data and the rows of the contact editor. Server JSON comes from fixtures or
 * short literals and is often changed at one spot before reading; failureOf() gives the error
 * text, or an empty one when the read succeeds. The functions that add or remove a contact return
 * changed copies, so their tests look at the original as well as the result. Key order matters
 * too, because several tests compare printed JSON as text.
 */
#include "../service_records/service_fixture.h"
#include "models/clients_data.h"
#include "models/delete_direction.h"
#include "models/mini_crm_access.h"
#include "models/text_field_data.h"

using namespace telvana;
using namespace telvana::test;

namespace
{

Json aClient()
{
    return serviceFixture("minicrm_contact.json");
}
Json aPage()
{
    return serviceFixture("minicrm_contacts_page.json");
}

// Marked as new and without a server address, like a contact that has not been saved yet. Contacts
// read from an answer have isNew false instead.
ClientContact contact(ClientContactType type, qint64 id, const char *value)
{
    ClientContact c;
    c.id = id;
    c.type = type;
    c.name = "work";
    c.value = value;
    c.isNew = true;
    return c;
}

} // namespace

TEST(MiniCrmGolden, SingleClientRoundTripsByteForByte)
{
    // The raw bytes are compared, so key order, the two-space indent and the final newline all
    // count.
    const QByteArray bytes = serviceFixtureBytes("minicrm_contact.json");
    const auto client = Client::fromJson(json::parse(bytes));
    EXPECT_EQ(client.toJson().dump(2) + "\n", bytes.toStdString());
}

TEST(MiniCrmGolden, EveryClientOfAPageRoundTrips)
{
    const Json page = aPage();
    const auto data = ClientsData::fromHydraPage(page, 2);
    ASSERT_EQ(data.clients.size(), 50);
    // Comparing member by member lets a failure print the index of the client that differs.
    for (qsizetype i = 0; i < data.clients.size(); ++i)
        EXPECT_EQ(printed(data.clients[i].toJson()), printed(page["hydra:member"][i])) << i;
}

TEST(MiniCrmPage, FullPageTakesPageNumbersFromTheView)
{
    // The requested page is 7, a number other than those in the view: getting 2 and 3 shows that
    // the view's links decide here, not the argument.
    const auto data = ClientsData::fromHydraPage(aPage(), 7);
    EXPECT_EQ(data.total, 137);
    EXPECT_EQ(data.currentPage, 2);
    EXPECT_EQ(data.nextPage, 3);
}

TEST(MiniCrmPage, ShortPageOrMissingViewUsesTheRequestedPage)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> change;
        qint64 current, next;
    };
    // Page 3 is requested, while the untouched view says 2 with 3 as the next. With fewer than 50
    // members, or no address of its own in the view, both numbers become the requested 3. When
    // just the next link is absent or has no page, the current page stays 2 and the next repeats
    // it. A missing total changes neither number.
    const Case cases[] = {
        { "49 members", [](Json &p) { p["hydra:member"].erase(49); }, 3, 3 },
        { "no view", [](Json &p) { p.erase("hydra:view"); }, 3, 3 },
        { "no next", [](Json &p) { p["hydra:view"].erase("hydra:next"); }, 2, 2 },
        { "no @id", [](Json &p) { p["hydra:view"].erase("@id"); }, 3, 3 },
        { "next without page", [](Json &p) { p["hydra:view"]["hydra:next"] = "/contacts?itemsPerPage=50"; }, 2, 2 },
        { "no total", [](Json &p) { p.erase("hydra:totalItems"); }, 2, 3 },
    };
    for (const auto &c : cases) {
        Json page = aPage();
        c.change(page);
        const auto data = ClientsData::fromHydraPage(page, 3);
        EXPECT_EQ(data.currentPage, c.current) << c.name;
        EXPECT_EQ(data.nextPage, c.next) << c.name;
    }
    Json noTotal = aPage();
    noTotal.erase("hydra:totalItems");
    EXPECT_EQ(ClientsData::fromHydraPage(noTotal, 1).total, 0);
}

TEST(MiniCrmPage, OneBadClientFailsThePage)
{
    Json page = aPage();
    // One project id written as text spoils the whole page; the 49 good clients are not returned
    // either. The path in the error tells which client it was.
    page["hydra:member"][17]["projectId"] = "5021";
    EXPECT_EQ(failureOf([&] { ClientsData::fromHydraPage(page, 1); }),
        "hydra:member[17].projectId: expected integer, got string");
    page = aPage();
    // A page that is not a number fails the read, whereas a missing @id falls back to the
    // requested page.
    page["hydra:view"]["@id"] = "/contacts?page=two";
    EXPECT_NE(failureOf([&] { ClientsData::fromHydraPage(page, 1); }), "");
}

TEST(MiniCrmRequired, WrongTypeNullAndMissingFail)
{
    struct Case {
        std::function<void(const Json &)> read;
        std::function<Json()> sample;
        const char *key;
        Json bad;
    };
    const auto readClient = [](const Json &j) { Client::fromJson(j); };
    const auto anOrganization = [] { return aClient()["organizations"][0]; };
    const auto readOrganization = [](const Json &j) { Organization::fromJson(j); };
    const auto aDirection = [] { return aClient()["contactDirections"][0]; };
    const auto readDirection = [](const Json &j) { ClientContact::fromJson(j); };
    const auto anAccess = [] { return Json::parse(R"({"expired": "2026-12-14 19:00:00", "token": "t"})"); };
    const auto readAccess = [](const Json &j) { MiniCrmAccess::fromJson(j); };
    // Some bad values are near misses: 5021.0 is refused although it is whole, because a JSON
    // float does not count as an integer here, and "fax" is text as required but not a known kind.
    const Case cases[] = {
        { readClient, aClient, "@id", 3342 },
        { readClient, aClient, "@type", 1 },
        { readClient, aClient, "projectId", 5021.0 },
        { readClient, aClient, "fullName", Json::array() },
        { readClient, aClient, "contactDirections", Json::object() },
        { readClient, aClient, "organizations", "none" },
        { readOrganization, anOrganization, "@type", 1 },
        { readOrganization, anOrganization, "@id", 1 },
        { readOrganization, anOrganization, "id", "112" },
        { readOrganization, anOrganization, "projectId", 1.5 },
        { readOrganization, anOrganization, "name", 1 },
        { readOrganization, anOrganization, "deleted", 0 },
        { readDirection, aDirection, "id", "33420" },
        { readDirection, aDirection, "name", 1 },
        { readDirection, aDirection, "value", 380671000000LL },
        { readDirection, aDirection, "type", "fax" },
        { readAccess, anAccess, "token", 1 },
        { readAccess, anAccess, "expired", 1 },
    };
    for (const auto &c : cases) {
        // The plain sample has to read first, or the failures below would prove nothing about the
        // key.
        ASSERT_EQ(failureOf([&] { c.read(c.sample()); }), "") << c.key;
        for (const Json &bad : { c.bad, Json(nullptr), missing() }) {
            const std::string error = failureOf([&] { c.read(with(c.sample(), c.key, bad)); });
            // Searching from position 0 makes this a starts-with test: the error has to open with
            // the key and a colon.
            EXPECT_EQ(error.rfind(std::string(c.key) + ":", 0), 0u) << c.key << " " << bad.dump() << ": " << error;
        }
    }
}

TEST(MiniCrmDefaults, OptionalKeysOfAClient)
{
    Json j = aClient();
    for (const char *key : { "id", "contactLink", "leadLink", "dealLink", "responsible", "externalId", "leadId",
             "staffId", "googleClientId", "origin", "syncedAt", "isImportedFromPhone" })
        j.erase(key);
    const auto c = Client::fromJson(j);
    EXPECT_FALSE(c.id);
    EXPECT_FALSE(c.contactLink);
    EXPECT_FALSE(c.dealLink);
    EXPECT_FALSE(c.googleClientId);
    EXPECT_FALSE(c.syncedAt);
    EXPECT_FALSE(c.photo);
    EXPECT_FALSE(c.isImportedFromPhone);
    // A key that may be absent is still checked when it is present.
    EXPECT_NE(failureOf([] { Client::fromJson(with(aClient(), "googleClientId", 5)); }), "");
}

TEST(MiniCrmDefaults, PhotoMustBeAbsentInServerAnswers)
{
    // Null counts as absent, so it is accepted; a real value is refused.
    EXPECT_EQ(failureOf([] { Client::fromJson(with(aClient(), "photo", nullptr)); }), "");
    EXPECT_EQ(failureOf([] { Client::fromJson(with(aClient(), "photo", "iVBORw0KGgo=")); }),
        "photo: expected no value, got string");
}

TEST(MiniCrmDirections, TypeIsReadLowerCasedAndUnknownIsDropped)
{
    auto direction = [](const Json &type, qint64 id) {
        return Json { { "@id", "/contact_directions/" + std::to_string(id) }, { "@type", "ContactDirections" },
            { "id", id }, { "type", type }, { "name", "work" }, { "value", "v" + std::to_string(id) },
            { "deleted", false }, { "contact", "/contacts/1" } };
    };
    // Letter case is ignored, so PHONE joins phone. The entry of type unknown is left out without
    // an error, which leaves four of the five: phones 1 and 5 in their old order, one email and
    // one messenger.
    const Json list = Json::array({ direction("PHONE", 1), direction("unknown", 2), direction("Email", 3),
        direction("messenger", 4), direction("phone", 5) });
    const auto contacts = ClientContacts::fromJson(list);
    ASSERT_EQ(contacts.phones.size(), 2);
    EXPECT_EQ(contacts.phones[0].id, 1);
    EXPECT_EQ(contacts.phones[1].id, 5);
    ASSERT_EQ(contacts.emails.size(), 1);
    EXPECT_EQ(contacts.messengers.size(), 1);
    EXPECT_FALSE(contacts.phones[0].isNew);

    // Other unexpected types fail the read instead of being dropped; the word unknown is the
    // exception.
    for (const Json &bad : { Json("fax"), Json(3), Json(nullptr) })
        EXPECT_NE(failureOf([&] { ClientContacts::fromJson(Json::array({ direction(bad, 9) })); }), "") << bad;
    // The fixture client already has two directions, so the added one sits at index 2 in the
    // error.
    Json client = aClient();
    client["contactDirections"].push_back(direction("skype", 9));
    EXPECT_EQ(
        failureOf([&] { Client::fromJson(client); }), "contactDirections[2].type: unknown direction type \"skype\"");
}

TEST(MiniCrmDirections, EqualityIgnoresIriAndNewFlag)
{
    auto a = contact(ClientContactType::phone, 1, "380");
    auto b = a;
    // Neither the server address nor the new flag takes part in the comparison, so changing both
    // keeps the contacts equal. A changed name does not.
    b.atId = "/contact_directions/1";
    b.isNew = false;
    EXPECT_EQ(a, b);
    b.name = "home";
    EXPECT_NE(a, b);
}

TEST(MiniCrmClient, AddNewContactStopsAtFive)
{
    Client client;
    // The function returns a changed copy, so the result has to be assigned back or the contact is
    // lost.
    for (int i = 0; i < 5; ++i)
        client = Client::addNewContact(client, contact(ClientContactType::phone, i, "380"), ClientContactType::phone);
    ASSERT_EQ(client.contactDirections.phones.size(), 5);
    const Client before = client;
    // The sixth phone is ignored without an error. Code that wants to tell the user has to look at
    // the count itself.
    const Client after
        = Client::addNewContact(client, contact(ClientContactType::phone, 9, "381"), ClientContactType::phone);
    EXPECT_EQ(after.contactDirections.phones, before.contactDirections.phones);
    EXPECT_EQ(client, before) << "the caller's client is unchanged";

    // The limit counts per kind: five phones do not stop a first email.
    const Client withEmail
        = Client::addNewContact(before, contact(ClientContactType::email, 20, "a@b"), ClientContactType::email);
    EXPECT_EQ(withEmail.contactDirections.emails.size(), 1);
    EXPECT_TRUE(before.contactDirections.emails.isEmpty());
    // A contact of unknown type is filed under the messengers.
    const Client other
        = Client::addNewContact(before, contact(ClientContactType::unknown, 21, "x"), ClientContactType::unknown);
    EXPECT_EQ(other.contactDirections.messengers.size(), 1);
}

TEST(MiniCrmClient, RemoveDirection)
{
    ClientContacts contacts;
    contacts.phones = { contact(ClientContactType::phone, 7, "1") };
    // Ids repeat here, both within the emails and between emails and phones. Removing email 7
    // takes out both emails with that id and leaves phone 7 alone, because the type picks the
    // list.
    contacts.emails = { contact(ClientContactType::email, 7, "a@x"), contact(ClientContactType::email, 8, "b@x"),
        contact(ClientContactType::email, 7, "c@x") };
    const auto removed = ClientContacts::removeDirection(contacts, ClientContactType::email, 7);
    ASSERT_EQ(removed.emails.size(), 1);
    EXPECT_EQ(removed.emails[0].id, 8);
    EXPECT_EQ(removed.phones, contacts.phones);
    EXPECT_EQ(contacts.emails.size(), 3);
    // An unknown type touches neither the phone nor the emails that carry the id 7.
    EXPECT_EQ(ClientContacts::removeDirection(contacts, ClientContactType::unknown, 7), contacts);
}

TEST(MiniCrmClient, MainContactAndFlags)
{
    Client c;
    // There is no phone, so the first email serves as the main contact.
    c.contactDirections.emails
        = { contact(ClientContactType::email, 1, "first@x"), contact(ClientContactType::email, 2, "second@x") };
    ASSERT_TRUE(c.mainContact());
    EXPECT_EQ(c.mainContact()->value, "first@x");
    EXPECT_FALSE(c.getMainPhone());

    Client m;
    // A messenger link counts as a contact but not as a main one, so a client can have contacts
    // and still no mainContact(). Check the result before using it.
    m.contactDirections.messengers = { contact(ClientContactType::messenger, 1, "https://t.me/x") };
    EXPECT_FALSE(m.hasMainContact());
    EXPECT_TRUE(m.hasAnyContact());
    EXPECT_FALSE(m.mainContact());
}

TEST(MiniCrmClient, NewClientFromTemplate)
{
    const auto c
        = Client::newClientFromTemplate(contact(ClientContactType::email, 1, "a@x"), "Ann", QString("GA1.2.3.4"), 5021);
    EXPECT_EQ(c.atId, "");
    EXPECT_EQ(c.atType, "");
    EXPECT_FALSE(c.id);
    EXPECT_EQ(c.projectId, 5021);
    // The three links hold an empty string and are not absent, unlike id and responsible, which
    // have no value. An absent link would fail these comparisons.
    EXPECT_EQ(c.contactLink, QString(""));
    EXPECT_EQ(c.leadLink, QString(""));
    EXPECT_EQ(c.dealLink, QString(""));
    EXPECT_FALSE(c.responsible);
    EXPECT_EQ(c.contactDirections.emails.size(), 1);
    EXPECT_TRUE(c.organizations.list.isEmpty());
    const auto u = Client::newClientFromTemplate(contact(ClientContactType::unknown, 1, "x"), "B", std::nullopt, 1);
    EXPECT_EQ(u.contactDirections.messengers.size(), 1);
}

TEST(MiniCrmClient, OrganizationNames)
{
    const auto client = Client::fromJson(aClient());
    Organizations two = client.organizations;
    // The second organization is a renamed copy of the first. Names are joined in list order with
    // a comma and a space.
    two.list.append(two.list.first());
    two.list.last().name = "Orvanta Retail";
    EXPECT_EQ(two.getNames(), QString::fromUtf8("ТОВ Зоря 42, Orvanta Retail"));
    EXPECT_EQ(Organizations {}.getNames(), "");
}

TEST(MiniCrmEditor, SaveRowsByState)
{
    auto row = [](bool isNew, std::optional<QString> initial, std::optional<QString> atId, const char *text) {
        TextFieldData r;
        // The text is set on the controller, because toJson() takes the current value from there.
        r.controller->text = text;
        r.id = 4;
        r.type = ClientContactType::email;
        r.name = "work";
        r.isNew = isNew;
        r.initialValue = std::move(initial);
        r.atId = std::move(atId);
        return r;
    };
    struct Case {
        const char *name;
        TextFieldData data;
        const char *expected;
    };
    // A new row is written in full and without @id. A saved row is sent with its @id and adds the
    // value when the text differs from initialValue: old@x changed to new@x sends new@x, while an
    // untouched a@x sends the @id alone.
    const Case cases[] = {
        { "new row", row(true, std::nullopt, std::nullopt, "a@x"),
            R"({"value":"a@x","name":"work","@type":"ContactDirections","type":"email"})" },
        { "changed saved row", row(false, QString("old@x"), QString("/contact_directions/4"), "new@x"),
            R"({"value":"new@x","@id":"/contact_directions/4"})" },
        { "unchanged saved row", row(false, QString("a@x"), QString("/contact_directions/4"), "a@x"),
            R"({"@id":"/contact_directions/4"})" },
        { "edited back to its initial value", row(false, QString("a@x"), QString("/contact_directions/4"), "a@x"),
            R"({"@id":"/contact_directions/4"})" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.data.toJson().dump(), c.expected) << c.name;
}

TEST(MiniCrmEditor, RowEqualityUsesTheSameController)
{
    TextFieldData a;
    // Copying a row copies the pointer to its controller, so both rows share one text and stay
    // equal even with different initial values. A row made from scratch gets its own controller
    // and differs.
    TextFieldData b = a;
    b.initialValue = "x";
    EXPECT_EQ(a, b);
    TextFieldData c;
    EXPECT_NE(a, c) << "another controller";
}

TEST(MiniCrmAccessForm, ExpiredIsWrittenFirst)
{
    // The input has the token first, so the order in the output comes from toJson() and not from
    // the source.
    const auto access = MiniCrmAccess::fromJson(Json::parse(R"({"token": "abc", "expired": "2026-12-14 19:00:00"})"));
    EXPECT_EQ(access.toJson().dump(), R"({"expired":"2026-12-14 19:00:00","token":"abc"})");
    EXPECT_EQ(MiniCrmAccess::fromJson(access.toJson()), access);
}

TEST(MiniCrmTexts, EditorTextsPerKind)
{
    EXPECT_EQ(contactHitText(ClientContactType::phone), "Enter phone number");
    // The 5 in this text has to agree with the limit in Client::addNewContact().
    EXPECT_EQ(toManyContactsText(ClientContactType::messenger), "You can add up to 5 messenger links to the contact");
    EXPECT_EQ(addButtonText(ClientContactType::email), "Add new email");
    // The unknown kind still has a hint, but no text for the limit or the add button.
    EXPECT_EQ(contactHitText(ClientContactType::unknown), "Enter name");
    EXPECT_EQ(toManyContactsText(ClientContactType::unknown), "");
    EXPECT_EQ(addButtonText(ClientContactType::unknown), "");
}
