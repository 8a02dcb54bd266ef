#include "services/helpers/migration_helper.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Parsed anew on each call, so a test may change its copy freely.
Json storedUser()
{
    QFile file(QStringLiteral(MIGRATION_FIXTURES_DIR "/old_stored_user.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return json::parse(file.readAll());
}

// What the local store was asked to write.
struct StoreProbe {
    QList<std::pair<QString, Json>> writes;
    MigrationHelper::StoreWriter writer()
    {
        // The writer points back at this probe, so the probe must outlive every use of it.
        return [this](const QString &key, const Json &value) { writes.append({ key, value }); };
    }
};

// Stands for the user record: reads the status object strictly, as the record does.
struct UserProbe {
    qint64 statusId = 0;
    QString statusName;
    std::optional<QString> dndTimerValue;
    QString qorSip;
    static UserProbe fromJson(const Json &j)
    {
        // The req... readers fail on a missing or wrongly typed member, and that failure is what
        // turns a broken map into "no user" in the tests below. The timer may be null, as it is
        // for Online.
        const Json &status = json::reqObject(j, "appStatus");
        return { json::reqInt(status, "id"), json::reqString(status, "name"),
            json::optStringOrNone(status, "dndTimerValue"), json::reqString(j, "qorSip") };
    }
};

} // namespace

TEST(MigrationHelper, OldStoredUserIsConvertedWrittenBackAndRead)
{
    const Json old = storedUser();
    ASSERT_TRUE(MigrationHelper::isMigrationNeeded(old));
    StoreProbe store;

    const auto user = MigrationHelper::migrateOldUserData<UserProbe>(old, store.writer());
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->statusId, 2);
    EXPECT_EQ(user->statusName, "Do not disturb (1d)");
    EXPECT_EQ(user->dndTimerValue, "oneDay");
    EXPECT_EQ(user->qorSip, "sip_101");

    ASSERT_EQ(store.writes.size(), 1);
    EXPECT_EQ(store.writes[0].first, "_user");
    const Json &written = store.writes[0].second;
    // Compared as text, so the order of the members counts as well as their values.
    EXPECT_EQ(written["appStatus"].dump(), R"j({"id":2,"name":"Do not disturb (1d)","dndTimerValue":"oneDay"})j");
    // Every other member is unchanged, in its place.
    Json expected = old;
    // Assigning to an existing key keeps its position, so the dumps match only if the helper
    // replaced the status in place.
    expected["appStatus"] = written["appStatus"];
    EXPECT_EQ(written.dump(), expected.dump());
    // The result no longer counts as old, so a second start would not convert it again.
    EXPECT_FALSE(MigrationHelper::isMigrationNeeded(written));
}

TEST(MigrationHelper, StatusTable)
{
    struct Case {
        qint64 n;
        const char *expected;
    };
    // The number is kept as the id even outside the named range: 7 becomes Custom with an
    // unlimited timer, as 4 does, and -3 becomes Online without a timer.
    const Case cases[] = {
        { 0, R"j({"id":0,"name":"Online","dndTimerValue":null})j" },
        { 1, R"j({"id":1,"name":"Do not disturb (1h)","dndTimerValue":"oneHour"})j" },
        { 2, R"j({"id":2,"name":"Do not disturb (1d)","dndTimerValue":"oneDay"})j" },
        { 3, R"j({"id":3,"name":"Do not disturb","dndTimerValue":"unlimited"})j" },
        { 4, R"j({"id":4,"name":"Custom","dndTimerValue":"unlimited"})j" },
        { 7, R"j({"id":7,"name":"Custom","dndTimerValue":"unlimited"})j" },
        { -3, R"j({"id":-3,"name":"Online","dndTimerValue":null})j" },
    };
    for (const Case &c : cases) {
        Json old = storedUser();
        old["appStatus"] = c.n;
        StoreProbe store;
        const auto migrated = MigrationHelper::migrateOldUserJson(old, store.writer());
        ASSERT_TRUE(migrated.has_value());
        EXPECT_EQ((*migrated)["appStatus"].dump(), c.expected) << c.n;
    }
}

TEST(MigrationHelper, CurrentFormIsNotTouched)
{
    Json current = storedUser();
    current["appStatus"] = Json::parse(R"j({"id":0,"name":"Online","dndTimerValue":null})j");
    EXPECT_FALSE(MigrationHelper::isMigrationNeeded(current));
    StoreProbe store;
    const auto user = MigrationHelper::migrateOldUserData<UserProbe>(current, store.writer());
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->statusName, "Online");
    // The user is read as usual, but a map already in the current form causes no write.
    EXPECT_TRUE(store.writes.isEmpty());
}

TEST(MigrationHelper, NonMapsAndUnreadableUsersYieldNoUser)
{
    StoreProbe store;
    EXPECT_FALSE(MigrationHelper::isMigrationNeeded(Json::array({ 1, 2 })));
    EXPECT_FALSE(MigrationHelper::migrateOldUserData<UserProbe>(Json::array({ 1, 2 }), store.writer()));
    EXPECT_FALSE(MigrationHelper::migrateOldUserData<UserProbe>(Json("text"), store.writer()));
    EXPECT_TRUE(store.writes.isEmpty());

    // A float status is not the old form; the user then fails to read, and nothing is written.
    Json floatStatus = storedUser();
    // 2.0 equals 2 in value but is held as a floating-point number, and the type decides here.
    floatStatus["appStatus"] = 2.0;
    EXPECT_FALSE(MigrationHelper::isMigrationNeeded(floatStatus));
    EXPECT_FALSE(MigrationHelper::migrateOldUserData<UserProbe>(floatStatus, store.writer()));

    // Converted but otherwise broken: no user, and the rewritten map stays in the store.
    Json broken = storedUser();
    broken.erase("qorSip");
    EXPECT_FALSE(MigrationHelper::migrateOldUserData<UserProbe>(broken, store.writer()));
    // The write happened before the read failed on the missing qorSip.
    ASSERT_EQ(store.writes.size(), 1);
    EXPECT_TRUE(store.writes[0].second["appStatus"].is_object());
}
