#include "repositories/telephony_data_store_repository.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace telvana;

namespace
{

TelephonyData named(const QString &name, std::optional<QString> clientId = std::nullopt, QString from = {},
    QString to = {}, std::optional<QString> organizations = std::nullopt,
    std::optional<qint64> contactId = std::nullopt)
{
    return TelephonyData { std::move(clientId), std::move(from), std::move(to), name, std::move(organizations),
        contactId };
}

std::shared_ptr<const ContactBook> bookWithColleague()
{
    auto book = std::make_shared<ContactBook>();
    Employee colleague;
    colleague.fio = QStringLiteral("Ivan Sokolov");
    colleague.extensionNumber = QStringLiteral("204");
    colleague.directions.main.append(EmployeeContact { EmployeeContactType::sip, QStringLiteral("ivan_sokolov") });
    book->employees.append(colleague);
    return book;
}

} // namespace

TEST(TelephonyDataStoreKey, EveryWrittenFormOfOneCallerSharesOneKey)
{
    struct Case {
        const char *input;
        const char *key;
    };
    const Case cases[] = {
        { "0671234567", "671234567" }, // national number
        { "+380671234567", "671234567" }, // with country code
        { "+38 (067) 123-45-67", "671234567" }, // spaces and punctuation
        { "*31#0671234567", "671234567" }, // prefix before "*" dropped
        { "204", "204" }, // internal extension
        { "12345", "12345" }, // five digits: still an extension
        { "sip:ivan_sokolov@pbx.local", "ivan_sokolov" },
        { "<sip:ivan_sokolov@pbx.local>", "<sip:ivan_sokolov@pbx.local>" }, // does not begin with a Latin letter
        { "ivan_sokolov", "ivan_sokolov" }, { "Олена Коваль", "Олена Коваль" }, // a name: itself
    };
    for (const Case &c : cases)
        EXPECT_EQ(TelephonyDataStoreRepository::keyFor(QString::fromUtf8(c.input)).key, QString::fromUtf8(c.key))
            << c.input;
    for (const char *shortNumber : { "123456", "1234567", "12345678" })
        EXPECT_THROW(TelephonyDataStoreRepository::keyFor(QString::fromLatin1(shortNumber)), std::out_of_range)
            << shortNumber;
}

TEST(TelephonyDataStore, ReadsGiveDummiesNamedByTheNumber)
{
    TelephonyDataStoreRepository store;
    EXPECT_EQ(store.getTelephonyData(std::nullopt), TelephonyData::dummy());
    EXPECT_EQ(store.getTelephonyData(QString()), TelephonyData::dummy());
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("+38 067 123 45 67")).name, QStringLiteral("380671234567"));
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("sip:ivan@pbx")).name, QStringLiteral("sip:ivan@pbx"));
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("Олена")).name, QStringLiteral("Олена"));
    // 6 to 8 digits have no key: the input exactly as passed.
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("123-45-67")), TelephonyData::dummy(QStringLiteral("123-45-67")));
    store.setTelephonyData(QStringLiteral("1234567"), named(QStringLiteral("Nobody")));
    EXPECT_EQ(store.size(), 0);
}

TEST(TelephonyDataStore, MergeKeepsNamesAndTakesTheNewestCallData)
{
    struct Write {
        const char *number;
        TelephonyData data;
    };
    struct Case {
        const char *what;
        QList<Write> writes;
        const char *readAs;
        TelephonyData expected;
    };
    const QList<Case> cases {
        { "named then digits: name, organisations and contact kept; client id and direction new",
            { { "0671234567", named("Petro Bondar", "c-1", "100", "0671234567", "Acme", 7) },
                { "+380671234567", named("380671234567", "c-2", "0671234567", "100", std::nullopt, 9) } },
            "380671234567", named("Petro Bondar", "c-2", "0671234567", "100", "Acme", 7) },
        { "digits only into an empty store: the working text as the name",
            { { "+38 067 123 45 67", named("", "c-3", "a", "b", "Ignored", 4) } }, "0671234567",
            named("380671234567", "c-3", "a", "b", std::nullopt, 4) },
        { "existing entry without contact id takes the new one",
            { { "0671234567", named("", "c-1") }, { "0671234567", named("", "c-2", {}, {}, std::nullopt, 11) } },
            "0671234567", named("0671234567", "c-2", {}, {}, std::nullopt, 11) },
        { "a new letter name replaces the entry",
            { { "0671234567", named("Old Name", "c-1", {}, {}, "Acme", 7) },
                { "0671234567", named("New Name", "c-2") } },
            "0671234567", named("New Name", "c-2") },
        { "a SIP URI and its bare name share one entry", { { "sip:mila@pbx.local", named("Mila") } }, "mila",
            named("Mila") },
        { "a Cyrillic name is stored under itself", { { "Олена Коваль", named("Олена Коваль", "c-5") } },
            "Олена Коваль", named("Олена Коваль", "c-5") },
    };
    for (const Case &c : cases) {
        TelephonyDataStoreRepository store;
        for (const Write &w : c.writes) {
            TelephonyData data = w.data;
            store.setTelephonyData(QString::fromUtf8(w.number), data);
        }
        EXPECT_EQ(store.getTelephonyData(QString::fromUtf8(c.readAs)), c.expected) << c.what;
    }
}

TEST(TelephonyDataStore, CachedColleaguesNameExtensionsAndSipNames)
{
    std::shared_ptr<const ContactBook> book;
    TelephonyDataStoreRepository store([&book] { return book; });
    store.setTelephonyData(QStringLiteral("204"), named("204", "c-1"));
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("204")).name, QStringLiteral("204")); // no book cached yet

    book = bookWithColleague();
    store.setTelephonyData(QStringLiteral("204"), named("", "c-2"));
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("204")), named("Ivan Sokolov", "c-2"));
    store.setTelephonyData(QStringLiteral("sip:ivan_sokolov@pbx.local"), named(""));
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("ivan_sokolov")).name, QStringLiteral("Ivan Sokolov"));
    store.clear();
    EXPECT_EQ(store.size(), 0);
}

TEST(TelephonyDataStore, PhonebookFillsOnlyMissingOrNumberNames)
{
    TelephonyDataStoreRepository store;
    store.setTelephonyData(QStringLiteral("0671111111"), named("Given By Call"));
    store.setTelephonyData(QStringLiteral("0672222222"), named("", "call-7", "100", "0672222222"));

    Client client;
    client.id = 42;
    client.fullName = QStringLiteral("Daria Melnyk");
    client.organizations.list.append(Organization {});
    client.organizations.list.last().name = QStringLiteral("Acme");
    for (const char *phone : { "0671111111", "+380672222222", "0673333333", "" }) {
        ClientContact contact;
        contact.value = QString::fromLatin1(phone);
        client.contactDirections.phones.append(contact);
    }
    Client nameless;
    nameless.contactDirections.phones.append(ClientContact {});
    nameless.contactDirections.phones.last().value = QStringLiteral("0674444444");

    store.populateFromPhonebookClients({ client, nameless });
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("0671111111")).name, QStringLiteral("Given By Call"));
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("0672222222")),
        named("Daria Melnyk", "call-7", "100", "0672222222", "Acme", 42));
    EXPECT_EQ(
        store.getTelephonyData(QStringLiteral("0673333333")), named("Daria Melnyk", QString(), {}, {}, "Acme", 42));
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("0674444444")).name,
        QStringLiteral("0674444444")); // no entry: its digits
}

// A deleted client's numbers show as numbers again; other callers stay.
TEST(TelephonyDataStore, RemovingAContactForgetsOnlyItsEntries)
{
    TelephonyDataStoreRepository store;
    store.setTelephonyData(QStringLiteral("0671111111"), named("Daria Melnyk", QString(), {}, {}, "Acme", 42));
    store.setTelephonyData(QStringLiteral("0672222222"), named("Daria Melnyk", "call-7", "100", "0672222222", {}, 42));
    store.setTelephonyData(QStringLiteral("0675555555"), named("Ivan Petrenko", QString(), {}, {}, {}, 7));
    store.removeContact(42);
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("0671111111")).name, QStringLiteral("0671111111"));
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("0672222222")).name, QStringLiteral("0672222222"));
    EXPECT_EQ(store.getTelephonyData(QStringLiteral("0675555555")).name, QStringLiteral("Ivan Petrenko"));
}
