/*
 * Checks the CRM data attached to a call and the list of entities derived from its links. The data
 * is read from JSON, where some fields may arrive under either of two keys, then written back or
 * merged with copyWith. Lists of lead, deal and contact entities are built from the non-empty
 * links and can be merged by type. The tests share only the small helpers below and no state.
 */
#include "../service_records/service_fixture.h"
#include "models/crm_entity.h"

using namespace telvana;
using namespace telvana::test;

namespace
{

Json callerData()
{
    return serviceFixture("crm_caller_data.json");
}

// Fills just the three name parts and leaves the other fields at their defaults.
CRMCallData names(const char *first, const char *patronymic, const char *last)
{
    CRMCallData d;
    d.firstName = QString::fromUtf8(first);
    d.patronymic = QString::fromUtf8(patronymic);
    d.lastName = QString::fromUtf8(last);
    return d;
}

} // namespace

TEST(CrmGolden, CallerDataRoundTrips)
{
    const auto data = CRMCallData::fromJson(callerData());
    EXPECT_EQ(fixtureForm(data.toJson()), fixtureText("crm_caller_data.json"));
    // Organization names are joined with a comma and a blank, and the client name runs first name,
    // patronymic, last name.
    EXPECT_EQ(data.getOrganizationsNames(), QString::fromUtf8("ТОВ Зоря, Orvanta Retail"));
    EXPECT_EQ(data.getClientName(), QString::fromUtf8("Оксана Іванівна Петренко"));
}

TEST(CrmGolden, EventTextReadsTheOlderKeys)
{
    const auto data = CRMCallData::fromJson(serviceFixture("events_crm_data.json")["text"]);
    // The full name is not split: both words end up in firstName.
    EXPECT_EQ(data.firstName, "Maria Kowalska");
    EXPECT_EQ(data.contact, "https://crm.example/contacts/901");
    EXPECT_EQ(data.lead, "https://crm.example/leads/77");
    EXPECT_EQ(data.deal, "");
    EXPECT_TRUE(data.integrationIsActive);
    EXPECT_FALSE(data.id);
}

TEST(CrmDefaults, EmptyObject)
{
    const auto data = CRMCallData::fromJson(Json::object());
    EXPECT_EQ(data, CRMCallData {});
    // Absence has two forms here: the client name and the entity list are unset, while the
    // organization names come back as an empty text.
    EXPECT_FALSE(data.getClientName());
    EXPECT_EQ(data.getOrganizationsNames(), "");
    EXPECT_FALSE(CRMEntity::listFromCRMCallData(data));
}

TEST(CrmRequired, PresentValuesMustHaveTheirType)
{
    // All these keys may be left out, as the empty object test shows, but a value that is present
    // must have the right type.
    const std::pair<const char *, Json> cases[]
        = { { "id", "12" }, { "firstName", 1 }, { "lastName", false }, { "patronymic", 0 }, { "contact", 1 },
              { "deal", Json::array() }, { "lead", Json::object() }, { "integrationIsActive", "true" },
              { "crmDataIsPresent", 1 }, { "organizations", "x" }, { "fullName", 1 }, { "contactLink", 1 } };
    for (const auto &[key, bad] : cases) {
        Json j = Json::object();
        j[key] = bad;
        const std::string error = failureOf([&] { CRMCallData::fromJson(j); });
        EXPECT_EQ(error.rfind(std::string(key) + ":", 0), 0u) << key << ": " << error;
    }
    Json org = callerData();
    // Within an organization the "deleted" key is required, and the error names the element by its
    // index.
    org["organizations"][1].erase("deleted");
    EXPECT_EQ(failureOf([&] { CRMCallData::fromJson(org); }), "organizations[1].deleted: missing");
}

TEST(CrmKeys, FirstPresentKeyWins)
{
    struct Case {
        const char *json;
        const char *firstName;
        const char *contact;
    };
    // A null counts as absent and lets the second key step in, but an empty text counts as
    // present. So a contact of "" stays empty although contactLink holds "L".
    const Case cases[] = {
        { R"({"fullName": "Only Full"})", "Only Full", "" },
        { R"({"firstName": "F", "fullName": "Full"})", "F", "" },
        { R"({"firstName": null, "fullName": "Full"})", "Full", "" },
        { R"({"contact": null, "contactLink": "L"})", "", "L" },
        { R"({"contact": "", "contactLink": "L"})", "", "" },
    };
    for (const auto &c : cases) {
        const auto d = CRMCallData::fromJson(Json::parse(c.json));
        EXPECT_EQ(d.firstName, c.firstName) << c.json;
        EXPECT_EQ(d.contact, c.contact) << c.json;
    }
    EXPECT_EQ(CRMCallData::fromJson(Json::parse(R"({"fullName": "Only Full"})")).getClientName(), "Only Full");
}

TEST(CrmNames, ClientNameCollapsesBlanks)
{
    // Empty parts leave no double blank, and blanks around a part are dropped: "  Anna " and "
    // Koval" give "Anna Koval". With no part at all there is no name, not an empty one.
    const std::tuple<CRMCallData, std::optional<QString>> cases[] = {
        { names("Anna", "", "Koval"), QString("Anna Koval") },
        { names("", "", "Koval"), QString("Koval") },
        { names("  Anna ", "", "  Koval"), QString("Anna Koval") },
        { names("", "", ""), std::nullopt },
    };
    for (const auto &[data, expected] : cases)
        EXPECT_EQ(data.getClientName(), expected);
}

TEST(CrmMerge, CopyWithKeepsOldLinksForEmptyTextsAndDropsTheId)
{
    CRMCallData old = CRMCallData::fromJson(callerData());
    // Sets an id and a lead so that dropping the one and keeping the other can be seen in the
    // merged record.
    old.id = 842;
    old.lead = "https://crm.example/leads/5";
    // The link arguments run contact, deal, lead; only the deal is given, so only the deal may
    // change.
    const auto merged = old.copyWith("", "https://crm.example/deals/9", "");
    EXPECT_EQ(merged.contact, old.contact);
    EXPECT_EQ(merged.lead, old.lead);
    EXPECT_EQ(merged.deal, "https://crm.example/deals/9");
    EXPECT_FALSE(merged.id);
    EXPECT_EQ(merged.organizations, old.organizations);
    EXPECT_EQ(merged.firstName, old.firstName);

    const auto renamed = old.copyWith("", "", "", false, QString("Olha"), std::nullopt, QString(""), std::nullopt);
    EXPECT_EQ(renamed.firstName, "Olha");
    EXPECT_EQ(renamed.lastName, old.lastName);
    EXPECT_FALSE(renamed.crmDataIsPresent);
    EXPECT_EQ(renamed.integrationIsActive, old.integrationIsActive);
}

TEST(CrmEntities, ListFromLinks)
{
    CRMCallData onlyContact;
    onlyContact.contact = "C";
    ASSERT_TRUE(CRMEntity::listFromCRMCallData(onlyContact));
    EXPECT_EQ(*CRMEntity::listFromCRMCallData(onlyContact), (QList<CRMEntity> { CRMEntityContact("C") }));

    CRMCallData all;
    all.contact = "C";
    all.deal = "D";
    all.lead = "L";
    // The result runs lead, deal, contact, whatever order the links were set in.
    EXPECT_EQ(*CRMEntity::listFromCRMCallData(all),
        (QList<CRMEntity> { CRMEntityLead("L"), CRMEntityDeal("D"), CRMEntityContact("C") }));
}

TEST(CrmEntities, MergeKeepsTypeOrder)
{
    const QList<CRMEntity> first { CRMEntityLead("L1"), CRMEntityContact("C1") };
    const QList<CRMEntity> second { CRMEntityContact("C2"), CRMEntityDeal("D2") };
    // For a type found in both lists the second list wins, so C2 replaces C1. L1 stays because the
    // second list has no lead, and D2 takes its place between them.
    EXPECT_EQ(CRMEntity::mergeEntities(first, second),
        (QList<CRMEntity> { CRMEntityLead("L1"), CRMEntityDeal("D2"), CRMEntityContact("C2") }));
    // The later entry also wins within a single list, leaving one entity per type.
    EXPECT_EQ(CRMEntity::mergeEntities({}, { CRMEntityDeal("a"), CRMEntityDeal("b") }),
        (QList<CRMEntity> { CRMEntityDeal("b") }));
    EXPECT_TRUE(CRMEntity::mergeEntities({}, {}).isEmpty());
    EXPECT_EQ(crmEntityTypeName(CRMEntityType::deal), "Deal");
}
