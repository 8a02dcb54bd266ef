#include "models/account.h"
#include "models/fixture_files.h"
#include "models/json_edit.h"
#include "models/settings.h"

#include <gtest/gtest.h>

using namespace telvana;
using telvana::test::edited;
using telvana::test::removed;

namespace
{

Json golden()
{
    return test::serviceFixture("account.json");
}
const Json null = Json(nullptr);

TEST(AccountJson, GoldenSignInAccountRoundTripsByteForByteWithoutItsCloudSettings)
{
    const Json answer = golden();
    const Account account = Account::fromJson(answer);

    Json withoutSettings = answer;
    withoutSettings.erase("settings");
    EXPECT_EQ(test::fixtureForm(account.toJson()), test::fixtureForm(withoutSettings));
    EXPECT_FALSE(account.toJson().contains("settings"));

    ASSERT_TRUE(account.settings);
    EXPECT_EQ(*account.settings, Settings::fromJson(test::serviceFixture("settings.json")));
    EXPECT_EQ(account.debugLevel(), DebugLevel::admin);
    ASSERT_TRUE(account.pushTokens.has_value());
    EXPECT_EQ(account.pushTokens->size(), 2);
    EXPECT_EQ(account.departments.at(1).name, QStringLiteral("Відділ підтримки"));
    EXPECT_EQ(Account::fromJson(account.toJson()), account);
}

TEST(AccountJson, EqualityIgnoresTheCloudSettings)
{
    Account a = Account::fromJson(golden());
    Account b = a;
    b.settings = std::make_shared<const Settings>(Settings::defaultState());
    EXPECT_EQ(a, b);
    b.turnTtl.reset();
    EXPECT_NE(a, b);
}

struct OptionalCase {
    const char *name;
    std::string pointer;
    std::optional<Json> value;
    std::function<bool(const Account &)> check;
};

class AccountOptionalKeys : public ::testing::TestWithParam<OptionalCase>
{
};

TEST_P(AccountOptionalKeys, TakeTheirDefaults)
{
    const auto &c = GetParam();
    EXPECT_TRUE(c.check(Account::fromJson(edited(golden(), c.pointer, c.value))));
}

INSTANTIATE_TEST_SUITE_P(Table, AccountOptionalKeys,
    ::
        testing::
            Values(OptionalCase { "settingsMissing", "/settings", removed,
                       [](const Account &a) { return a.settings && *a.settings == Settings::defaultState(); } },
                OptionalCase { "settingsNotBase64", "/settings", Json("%%% not base64 %%%"),
                    [](const Account &a) { return a.settings && *a.settings == Settings::defaultState(); } },
                OptionalCase { "settingsBase64OfAList", "/settings", Json("WzEsMl0="),
                    [](const Account &a) { return a.settings && *a.settings == Settings::defaultState(); } },
                OptionalCase { "crmIntegrationExistsNull", "/crmIntegrationExists", null,
                    [](const Account &a) { return !a.crmIntegrationExists; } },
                OptionalCase { "crmIntegrationEnabledMissing", "/crmIntegrationEnabled", removed,
                    [](const Account &a) { return !a.crmIntegrationEnabled; } },
                OptionalCase { "disableRequestMissing", "/disableRequestContactsDataToCRM", removed,
                    [](const Account &a) { return !a.disableRequestContactsDataToCRM; } },
                OptionalCase { "powerDialerAccessMissing", "/hasAccessToPowerDialer", removed,
                    [](const Account &a) { return !a.hasAccessToPowerDialer; } },
                OptionalCase { "campaignsNull", "/campaignsHasNumbersForPowerDialer", null,
                    [](const Account &a) { return !a.campaignsHasNumbersForPowerDialer; } },
                OptionalCase { "vrokIdMissing", "/vrokId", removed, [](const Account &a) { return !a.vrokId; } },
                OptionalCase { "apiTokenNull", "/apiToken", null, [](const Account &a) { return !a.apiToken; } },
                OptionalCase {
                    "pushTokensAList", "/pushTokens", Json::array(), [](const Account &a) { return !a.pushTokens; } },
                OptionalCase { "pushTokensWithANumber", "/pushTokens", Json::object({ { "fcm", 5 } }),
                    [](const Account &a) { return !a.pushTokens; } },
                OptionalCase {
                    "pushTokensText", "/pushTokens", Json("x"), [](const Account &a) { return !a.pushTokens; } },
                OptionalCase { "debugLevelMissing", "/debugLevel", removed,
                    [](const Account &a) { return !a.debugLevelValue && a.debugLevel() == DebugLevel::none; } },
                OptionalCase { "debugLevelUnknown", "/debugLevel", Json(3),
                    [](const Account &a) { return a.debugLevelValue == 3 && a.debugLevel() == DebugLevel::none; } },
                OptionalCase {
                    "turnServersNull", "/turnServers", null, [](const Account &a) { return !a.turnServers; } },
                OptionalCase { "turnTtlMissing", "/turnTtl", removed, [](const Account &a) { return !a.turnTtl; } },
                OptionalCase { "sipNamesAsNumbers", "/sipForQor", Json::array({ 101, "202" }),
                    [](const Account &a) {
                        return a.sipForQor == QList<QString> { "101", "202" };
                    } },
                OptionalCase { "turnServersMixed", "/turnServers", Json::array({ "turn:a.example:3478", 7 }),
                    [](const Account &a) {
                        return a.turnServers == QList<QString> { "turn:a.example:3478", "7" };
                    } }),
    [](const auto &info) { return std::string(info.param.name); });

struct FailureCase {
    const char *name;
    std::string pointer;
    std::optional<Json> value;
    std::string expectedPath;
};

class AccountRequiredKeys : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(AccountRequiredKeys, FailTheAccountNamingTheKey)
{
    const auto &c = GetParam();
    try {
        Account::fromJson(edited(golden(), c.pointer, c.value));
        FAIL() << "read a broken account";
    } catch (const json::FormatError &e) {
        EXPECT_EQ(e.path(), c.expectedPath) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AccountRequiredKeys,
    ::testing::Values(FailureCase { "kongAuthKeyMissing", "/kongAuthKey", removed, "kongAuthKey" },
        FailureCase { "idText", "/id", Json("4817"), "id" }, FailureCase { "idFraction", "/id", Json(4817.0), "id" },
        FailureCase { "qorProductEnabledNull", "/qorProductEnabled", null, "qorProductEnabled" },
        FailureCase { "employeeFioNumber", "/employeeFio", Json(1), "employeeFio" },
        FailureCase { "extensionNumberAsNumber", "/extensionNumber", Json(214), "extensionNumber" },
        FailureCase { "staffIdMissing", "/staffId", removed, "staffId" },
        FailureCase { "userIdNull", "/userId", null, "userId" },
        FailureCase { "serverMissing", "/server", removed, "server" },
        FailureCase { "registrationServerNull", "/registrationServer", null, "registrationServer" },
        FailureCase { "hostMissing", "/host", removed, "host" },
        FailureCase { "departmentsNull", "/departments", null, "departments" },
        FailureCase { "departmentNameMissing", "/departments/1/name", removed, "departments[1].name" },
        FailureCase { "departmentNotAnObject", "/departments/0", Json(12), "departments[0]" },
        FailureCase { "sipForQorMissing", "/sipForQor", removed, "sipForQor" },
        FailureCase { "vrokIdNumber", "/vrokId", Json(55120), "vrokId" },
        FailureCase { "crmFlagText", "/crmIntegrationExists", Json("false"), "crmIntegrationExists" },
        FailureCase { "debugLevelText", "/debugLevel", Json("1"), "debugLevel" },
        FailureCase { "turnServersText", "/turnServers", Json("turn:x"), "turnServers" },
        FailureCase { "settingsNotText", "/settings", Json::object(), "settings" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AccountJson, NotAnObjectFails)
{
    for (const char *text : { "[]", "null", "42", "\"account\"" })
        EXPECT_THROW(Account::fromJson(json::parse(std::string(text))), json::FormatError) << text;
}

} // namespace
