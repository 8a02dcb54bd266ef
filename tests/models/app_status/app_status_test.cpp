#include "models/app_status.h"
#include "models/custom_status.h"
#include "models/debug_level.h"
#include "models/fixture_files.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

struct StatusCase {
    const char *name;
    const char *json;
    AppStatus expected;
};

class StoredStatus : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(StoredStatus, ReadsAndNeverThrows)
{
    EXPECT_EQ(AppStatus::fromJson(json::parse(std::string(GetParam().json))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredStatus,
    ::testing::Values(StatusCase { "online", R"({"id": 0, "name": "Online", "dndTimerValue": null})", OnlineStatus() },
        StatusCase { "builtInIgnoresStoredNameAndTimer", R"({"id": 2, "name": "whatever", "dndTimerValue": null})",
            Dnd1dStatus() },
        StatusCase { "dnd1h", R"({"id": 1, "name": "x", "dndTimerValue": "oneDay"})", Dnd1hStatus() },
        StatusCase { "dnd", R"({"id": 3})", DndStatus() },
        StatusCase { "customWithoutName", R"({"id": 7, "name": null, "dndTimerValue": "oneDay"})",
            CustomStatus(DndTimerValue::oneDay, 7, "Custom") },
        StatusCase { "customWithName", R"({"id": 4, "name": "Lunch", "dndTimerValue": "oneHour"})",
            CustomStatus(DndTimerValue::oneHour, 4, "Lunch") },
        StatusCase { "unknownTimer", R"({"id": 7, "name": "x", "dndTimerValue": "forever"})", OnlineStatus() },
        StatusCase { "negativeId", R"({"id": -1})", OnlineStatus() },
        StatusCase { "emptyObject", R"({})", OnlineStatus() },
        StatusCase { "textId", R"({"id": "7"})", OnlineStatus() },
        StatusCase { "fractionId", R"({"id": 7.0})", OnlineStatus() },
        StatusCase { "nameNumber", R"({"id": 7, "name": 5})", OnlineStatus() },
        StatusCase { "notAnObject", R"([1])", OnlineStatus() }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AppStatus, BuiltInConstants)
{
    EXPECT_EQ(AppStatus(OnlineStatus()), (AppStatus { 0, "Online", 0xFF4BAE50u, std::nullopt }));
    EXPECT_EQ(AppStatus(Dnd1hStatus()), (AppStatus { 1, "Do not disturb (1h)", 0xFFF2934Au, DndTimerValue::oneHour }));
    EXPECT_EQ(AppStatus(Dnd1dStatus()), (AppStatus { 2, "Do not disturb (1d)", 0xFFF2BD4Au, DndTimerValue::oneDay }));
    EXPECT_EQ(AppStatus(DndStatus()), (AppStatus { 3, "Do not disturb", 0xFFEB5757u, DndTimerValue::unlimited }));
}

TEST(AppStatus, EveryStatusRoundTrips)
{
    for (const AppStatus &s : { AppStatus(OnlineStatus()), AppStatus(Dnd1hStatus()), AppStatus(Dnd1dStatus()),
             AppStatus(DndStatus()), AppStatus(CustomStatus(std::nullopt, 9, "Meeting")),
             AppStatus(CustomStatus(DndTimerValue::unlimited, 10, "Off")) }) {
        EXPECT_EQ(AppStatus::fromJson(s.toJson()), s) << s.name.toStdString();
    }
    EXPECT_EQ(AppStatus(Dnd1hStatus()).toJson().dump(),
        R"j({"id":1,"name":"Do not disturb (1h)","dndTimerValue":"oneHour"})j");
    EXPECT_EQ(AppStatus(OnlineStatus()).toJson().dump(), R"({"id":0,"name":"Online","dndTimerValue":null})");
}

TEST(CustomStatusJson, GoldenCustomStatusesRead)
{
    const auto statuses
        = json::readList<CustomStatus>(test::serviceFixture("custom_status.json"), CustomStatus::fromJson);
    ASSERT_EQ(statuses.size(), 3);
    EXPECT_EQ(statuses[0].color, 0xFFF2934Au);
    EXPECT_EQ(statuses[1].color, 0xFFF2BD4Au);
    EXPECT_EQ(statuses[2].color, 0xFFEB5757u);
    EXPECT_FALSE(statuses[2].dndTimerValue);
    EXPECT_EQ(statuses[2].name, "Meeting");
}

struct CustomFailure {
    const char *json;
    const char *error;
};

class CustomStatusFailures : public ::testing::TestWithParam<CustomFailure>
{
};

TEST_P(CustomStatusFailures, NameTheKey)
{
    EXPECT_EQ(test::formatErrorOf([&] { CustomStatus::fromJson(json::parse(std::string(GetParam().json))); }),
        GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, CustomStatusFailures,
    ::testing::Values(CustomFailure { R"({"title": "x"})", "id: missing" },
        CustomFailure { R"({"id": 4})", "title: missing" },
        CustomFailure { R"({"id": 4, "title": null})", "title: null" },
        CustomFailure { R"({"id": "4", "title": "x"})", "id: expected integer, got string" },
        CustomFailure { R"({"id": 4, "title": "x", "dndTimerValue": "week"})", "dndTimerValue: unknown timer week" },
        CustomFailure {
            R"({"id": 4, "title": "x", "dndTimerValue": 1})", "dndTimerValue: expected string, got integer" }));

TEST(CustomStatus, WithoutTimerIsRedAndCopyWithDerivesTheColourAgain)
{
    const CustomStatus s = CustomStatus::fromJson(json::parse(std::string(R"({"id": 12, "title": "Away"})")));
    EXPECT_EQ(s.color, 0xFFEB5757u);
    EXPECT_FALSE(s.dndTimerValue);
    const CustomStatus hour = s.copyWith(DndTimerValue::oneHour);
    EXPECT_EQ(hour.id, 12);
    EXPECT_EQ(hour.name, "Away");
    EXPECT_EQ(hour.color, 0xFFF2934Au);
    const CustomStatus renamed = hour.copyWith(std::nullopt, QStringLiteral("Break"));
    EXPECT_EQ(renamed.dndTimerValue, DndTimerValue::oneHour);
    EXPECT_EQ(renamed.name, "Break");
}

TEST(DndTimerValue, UntilCountsFromNow)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(18, 5), Qt::LocalTime);
    EXPECT_EQ(dndTimerUntil(DndTimerValue::oneHour, now), now.addSecs(3600));
    EXPECT_EQ(dndTimerUntil(DndTimerValue::oneDay, now), now.addSecs(86400));
    EXPECT_FALSE(dndTimerUntil(DndTimerValue::unlimited, now));
    EXPECT_EQ(dndTimerValueFromName("oneDay"), DndTimerValue::oneDay);
    EXPECT_FALSE(dndTimerValueFromName("OneDay"));
}

TEST(DebugLevel, FromIntGivesNoneForAnythingUnknown)
{
    EXPECT_EQ(debugLevelFromInt(std::nullopt), DebugLevel::none);
    EXPECT_EQ(debugLevelFromInt(0), DebugLevel::none);
    EXPECT_EQ(debugLevelFromInt(1), DebugLevel::admin);
    EXPECT_EQ(debugLevelFromInt(2), DebugLevel::user);
    EXPECT_EQ(debugLevelFromInt(3), DebugLevel::none);
    EXPECT_EQ(debugLevelFromInt(-1), DebugLevel::none);
    EXPECT_EQ(debugLevelValue(DebugLevel::user), 2);
}

} // namespace
