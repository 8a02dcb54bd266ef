// Caller insight: which CRM is asked, and the visitor insight's arguments.
#include "repositories/inside_info_repository.h"
#include "repositories/service/repository_support.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// The settings reach the repository through a lambda that reads the member at call time, so a test
// can change or reset them after construction. The lambda holds this fixture's address, which must
// therefore not change.
struct Fixture {
    Fixture() { store.user = testUser(); }
    ServiceSimulator server;
    UserStore store;
    std::optional<Settings> settings = Settings {};
    InsideInfoRepository repository { store.access(), [this] { return settings; },
        std::make_shared<InsideInfoAPIDataProvider>(ServiceSimulator::client(), server.endpoints()),
        std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), server.endpoints()) };
};

} // namespace

TEST(InsideInfoRepository, AsksTheExternalCrmOrTheMiniCrm)
{
    Fixture f;
    User user = testUser();
    user.crmIntegrationExists = true;
    f.store.user = user;
    // With an external contact id given, the request identifies the caller by it: the phone number
    // goes out as null and the contact number 3342 is not sent.
    waitOrThrow(f.repository.getCallerDataFromCRM(
        QStringLiteral("380671234567"), QStringLiteral("3342"), std::nullopt, QStringLiteral("ext-9")));
    EXPECT_EQ(f.server.last()["path"], "/integration");
    EXPECT_EQ(f.server.lastParams().dump(), R"({"projectId":"5021","callerId":null,"leadId":"","contactId":"ext-9"})");

    user.crmIntegrationExists = false;
    f.store.user = user;
    // Without an external CRM the second argument picks the contact, here 3342 at the end of the
    // path.
    waitOrThrow(f.repository.getCallerDataFromCRM(
        QStringLiteral("380671234567"), QStringLiteral("3342"), QStringLiteral("942")));
    EXPECT_EQ(f.server.last()["target"], "/minicrm/contacts/3342");
    EXPECT_EQ(f.server.lastHeader("authorization"), "Bearer bearer-1");
}

TEST(InsideInfoRepository, CrmLinksOnlyWithAnExternalCrm)
{
    Fixture f;
    // The test user has no external CRM here, so the answer is an empty optional and the server is
    // not asked.
    EXPECT_EQ(waitOrThrow(f.repository.getCRMEntity(QStringLiteral("380671234567"))), std::nullopt);
    EXPECT_EQ(f.server.count(), 0);

    User user = testUser();
    user.crmIntegrationExists = true;
    f.store.user = user;
    const auto entity = waitOrThrow(f.repository.getCRMEntity(QStringLiteral("380671234567")));
    ASSERT_TRUE(entity.has_value());
    const CRMCallData golden = CRMCallData::fromJson(ServiceSimulator::golden("crm_caller_data"));
    EXPECT_EQ(entity->first, CRMEntity::listFromCRMCallData(golden));
    EXPECT_EQ(entity->second, golden.getClientName());
    // No external contact id this time, so the phone number is what identifies the caller.
    EXPECT_EQ(
        f.server.lastParams().dump(), R"({"projectId":"5021","callerId":"380671234567","leadId":"","contactId":""})");
}

TEST(InsideInfoRepository, VisitorInsightUsesTheSettingsAndTheUsersKey)
{
    Fixture f;
    f.settings->vistrelSettings.periodInDays = QStringLiteral("14");
    f.settings->vistrelSettings.sessionsLimit = QStringLiteral("20");
    waitOrThrow(f.repository.getQORInsideInfo(QStringLiteral("GA1.2")));
    // Period and limit are passed on as the strings held in the settings, while the offset is a
    // number.
    EXPECT_EQ(f.server.lastParams().dump(),
        R"({"projectId":"5021","clientId":"GA1.2","periodInDays":"14","allSessionsLimit":"20","allSessionsOffset":0})");
    EXPECT_EQ(f.server.lastHeader("apikey"), "kong-secret");

    // The user is still there when the settings are gone, so this exception comes from the
    // settings alone.
    f.settings.reset();
    EXPECT_THROW(waitOrThrow(f.repository.getQORInsideInfo(QStringLiteral("GA1.2"))), NullValueError);
    f.store.user.reset();
    EXPECT_THROW(waitOrThrow(f.repository.getCallerDataFromCRM(QStringLiteral("1"))), NullValueError);
}
