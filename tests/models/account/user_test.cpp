#include "models/custom_status.h"
#include "models/fixture_files.h"
#include "models/json_edit.h"
#include "models/settings.h"
#include "models/user.h"

#include <gtest/gtest.h>

using namespace telvana;
using telvana::test::edited;
using telvana::test::removed;

namespace
{

Json golden()
{
    return test::serviceFixture("user.json");
}
const Json null = Json(nullptr);

TEST(UserJson, GoldenStoredUserRoundTripsByteForByte)
{
    const std::string text = test::serviceFixtureText("user.json");
    const User user = User::fromJson(json::parse(text));
    EXPECT_EQ(test::fixtureForm(user.toJson()), text);
    EXPECT_EQ(User::fromJson(user.toJson()), user);

    EXPECT_EQ(user.appStatus, CustomStatus(DndTimerValue::oneHour, 7, "Lunch break"));
    EXPECT_EQ(user.loginType, LoginType::credentials);
    EXPECT_EQ(user.debugLevel(), DebugLevel::user);
    ASSERT_TRUE(user.dndUntil.has_value());
    EXPECT_EQ(*user.dndUntil, QDateTime(QDate(2026, 12, 14), QTime(19, 5), Qt::LocalTime));
    ASSERT_TRUE(user.miniCrmAccess.has_value());
    EXPECT_EQ(user.miniCrmAccess->expired, "2026-12-14 19:00:00");
    EXPECT_FALSE(user.settings);
    EXPECT_FALSE(user.pushTokens);
}

TEST(UserJson, SettingsAndPushTokensOfTheMapAreDropped)
{
    Json j = edited(golden(), "/pushTokens", Json::object({ { "fcm", "t" } }));
    j["settings"] = Settings::defaultState().toBase64().toStdString();
    const User user = User::fromJson(j);
    EXPECT_FALSE(user.settings);
    EXPECT_FALSE(user.pushTokens);
    EXPECT_TRUE(user.toJson()["pushTokens"].is_null());
    EXPECT_FALSE(user.toJson().contains("settings"));
}

TEST(UserJson, FromAccountKeepsEveryAccountFieldButSettingsAndPushTokens)
{
    const Account account = Account::fromJson(test::serviceFixture("account.json"));
    const User user = User::fromAccount(account, OnlineStatus(), "olena", "secret-pass", "sip-pass", "214",
        std::nullopt, std::nullopt, std::nullopt, LoginType::googleOauth);
    EXPECT_FALSE(user.settings);
    EXPECT_FALSE(user.pushTokens);
    Account expected = account;
    expected.pushTokens.reset();
    EXPECT_EQ(static_cast<const Account &>(user), expected);
    const Json j = user.toJson();
    EXPECT_TRUE(j["dndUntil"].is_null());
    EXPECT_TRUE(j["miniCrmAccess"].is_null());
    const User reread = User::fromJson(j);
    EXPECT_FALSE(reread.dndUntil.has_value());
    EXPECT_EQ(reread, user);
}

TEST(UserCopy, ClearsOrKeepsTheTimedStatusEndAndTheTurnFields)
{
    User user = User::fromJson(golden());
    user.turnTtl = 1'900'000'000;
    user.turnPassword = QStringLiteral("turn-secret");
    user.turnServers = QList<QString> { QStringLiteral("turn:127.0.0.1:3478") };
    user.settings = std::make_shared<const Settings>();
    ASSERT_TRUE(user.dndUntil);

    // Left out: kept (settings and push tokens never travel with a copy).
    const User kept = user.copyWith({ .appStatus = OnlineStatus() });
    EXPECT_EQ(kept.appStatus, OnlineStatus());
    EXPECT_EQ(kept.dndUntil, user.dndUntil);
    EXPECT_EQ(kept.turnTtl, user.turnTtl);
    EXPECT_EQ(kept.turnPassword, user.turnPassword);
    EXPECT_EQ(kept.turnServers, user.turnServers);
    EXPECT_FALSE(kept.settings);
    EXPECT_EQ(kept.qorSip, user.qorSip);

    // Given as nothing: cleared.
    const User cleared = user.copyWith({ .dndUntil = std::optional<QDateTime> {},
        .turnPassword = std::optional<QString> {},
        .turnServers = std::optional<QList<QString>> {},
        .turnTtl = std::optional<qint64> {} });
    EXPECT_FALSE(cleared.dndUntil);
    EXPECT_FALSE(cleared.turnTtl);
    EXPECT_FALSE(cleared.turnPassword);
    EXPECT_FALSE(cleared.turnServers);
    EXPECT_EQ(cleared.appStatus, user.appStatus);

    // Given a value: replaced.
    const QDateTime later(QDate(2026, 12, 14), QTime(20, 0), Qt::LocalTime);
    const User replaced
        = user.copyWith({ .dndUntil = std::optional<QDateTime>(later), .turnTtl = std::optional<qint64>(5) });
    EXPECT_EQ(replaced.dndUntil, later);
    EXPECT_EQ(replaced.turnTtl, 5);
}

TEST(UserJson, EveryBuiltInAndCustomStatusRoundTrips)
{
    const User base = User::fromJson(golden());
    for (const AppStatus &status : { AppStatus(OnlineStatus()), AppStatus(Dnd1hStatus()), AppStatus(Dnd1dStatus()),
             AppStatus(DndStatus()), AppStatus(CustomStatus(std::nullopt, 12, "Away")),
             AppStatus(CustomStatus(DndTimerValue::oneDay, 40, "Vacation")) }) {
        User user = base;
        user.appStatus = status;
        EXPECT_EQ(User::fromJson(user.toJson()), user) << status.name.toStdString();
    }
}

TEST(UserJson, DateTimesAreWrittenAsLocalTimeWithMilliseconds)
{
    User user = User::fromJson(golden());
    user.dndUntil = QDateTime(QDate(2026, 12, 14), QTime(19, 5, 0, 0), Qt::LocalTime);
    user.projectStatusTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 67), Qt::LocalTime);
    const Json j = user.toJson();
    EXPECT_EQ(j["dndUntil"], "2026-12-14T19:05:00.000");
    EXPECT_EQ(j["projectStatusTime"], "2026-01-02T03:04:05.067");

    // A text with a zone gives that instant.
    const User zoned = User::fromJson(edited(golden(), "/dndUntil", Json("2026-12-14T17:05:00Z")));
    EXPECT_EQ(
        zoned.dndUntil->toMSecsSinceEpoch(), QDateTime(QDate(2026, 12, 14), QTime(17, 5), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(User::fromJson(zoned.toJson()), zoned);
}

TEST(UserJson, AnUnreadableStatusGivesOnline)
{
    const User user = User::fromJson(edited(golden(), "/appStatus", Json::object({ { "id", -1 } })));
    EXPECT_EQ(user.appStatus, OnlineStatus());
}

struct FailureCase {
    const char *name;
    std::string pointer;
    std::optional<Json> value;
    std::string expectedPath;
};

class UserRequiredKeys : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(UserRequiredKeys, FailTheUserNamingTheKey)
{
    const auto &c = GetParam();
    try {
        User::fromJson(edited(golden(), c.pointer, c.value));
        FAIL() << "read a broken user";
    } catch (const json::FormatError &e) {
        EXPECT_EQ(e.path(), c.expectedPath) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UserRequiredKeys,
    ::testing::Values(FailureCase { "appStatusMissing", "/appStatus", removed, "appStatus" },
        FailureCase { "appStatusNumber", "/appStatus", Json(1), "appStatus" },
        FailureCase { "usernameMissing", "/username", removed, "username" },
        FailureCase { "passwordNull", "/password", null, "password" },
        FailureCase { "qorPasswordNumber", "/qorPassword", Json(5), "qorPassword" },
        FailureCase { "qorSipNumber", "/qorSip", Json(214), "qorSip" },
        FailureCase { "loginTypeUnknown", "/loginType", Json("facebookOauth"), "loginType" },
        FailureCase { "loginTypeMissing", "/loginType", removed, "loginType" },
        FailureCase { "dndUntilNotADate", "/dndUntil", Json("tomorrow"), "dndUntil" },
        FailureCase { "projectStatusTimeNumber", "/projectStatusTime", Json(1765700000), "projectStatusTime" },
        FailureCase { "miniCrmTokenMissing", "/miniCrmAccess/token", removed, "miniCrmAccess.token" },
        FailureCase { "accountKeyMissing", "/kongAuthKey", removed, "kongAuthKey" }),
    [](const auto &info) { return std::string(info.param.name); });

struct LoginNameCase {
    const char *name;
    LoginType type;
    std::optional<QString> socialId;
    QString expected;
};

class UserLoginName : public ::testing::TestWithParam<LoginNameCase>
{
};

TEST_P(UserLoginName, FollowsTheWayOfSigningIn)
{
    User user = User::fromJson(golden());
    user.username = " Olena.K ";
    user.userId = 42;
    user.loginType = GetParam().type;
    user.userSocialNetworkId = GetParam().socialId;
    EXPECT_EQ(user.getUserNameForLogin(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, UserLoginName,
    ::testing::Values(LoginNameCase { "credentials", LoginType::credentials, QStringLiteral("apple-1"), " Olena.K " },
        LoginNameCase { "appleWithSocialId", LoginType::appleOauth, QStringLiteral("apple-1"), "apple-1" },
        LoginNameCase { "appleWithout", LoginType::appleOauth, std::nullopt, "42" },
        LoginNameCase { "googleWithSocialId", LoginType::googleOauth, QStringLiteral("g-9"), "42" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
