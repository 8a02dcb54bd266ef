/*
 * Checks how the user repository reports presence and caches custom statuses, with its outside
 * world passed in as functions: a sender that records or throws, a fetcher that records project
 * ids and a clock the test moves. The user goes through a real preferences store in a temporary
 * directory. Tests steer the functions by changing vydFails and now between calls, then read the
 * recorded lists.
 */
#include "data_providers/local_storage/preferences_local_storage.h"
#include "data_providers/local_storage/user_data_protection.h"
#include "repositories/user_repository.h"
#include "support/await.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace telvana;

namespace
{

struct VydCall {
    QString projectId;
    QString qorSip;
    bool isOnline = false;
    std::optional<qint64> customStatusId;
};

class UserRepositoryTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The lambda finishes init before the provider and repository below are built over the store.
    // Members are initialised in the order they are declared, so dir must stay above this one.
    std::shared_ptr<PreferencesLocalStorage> store = [this] {
        auto s = std::make_shared<PreferencesLocalStorage>(
            std::make_shared<UserDataProtection>(
                UserDataProtection::KeyStore::keyFile, dir.filePath(QStringLiteral("k"))),
            dir.filePath(QStringLiteral("preferences.json")));
        test::waitOrThrow(s->init());
        return s;
    }();
    std::shared_ptr<UserDataProvider> users = std::make_shared<UserDataProvider>(store);
    QList<VydCall> vydCalls;
    QList<qint64> fetchedProjects;
    qint64 now = 1'000'000;
    bool vydFails = false;

    // The functions reach the fixture through this, and they are coroutines, so the lambda objects
    // must outlive their tasks; the parameters are taken by value to keep them valid there.
    UserRepository repository { users,
        [this](QString projectId, QString qorSip, bool online, std::optional<qint64> id) -> QCoro::Task<bool> {
            // Throws before recording, so a failed send leaves no entry in vydCalls.
            if (vydFails)
                throw std::runtime_error("auto-dialer down");
            vydCalls.append({ projectId, qorSip, online, id });
            co_return true;
        },
        [this](qint64 projectId) -> QCoro::Task<QList<CustomStatus>> {
            fetchedProjects << projectId;
            co_return QList<CustomStatus> { CustomStatus(std::nullopt, 7, QStringLiteral("Lunch")) };
        },
        [this] { return now; } };

    void storeUser(AppStatus status)
    {
        Account account;
        account.id = 4021;
        repository.setUser(
            User::fromAccount(account, status, QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("s"),
                QStringLiteral("anna_1001"), std::nullopt, std::nullopt, std::nullopt, LoginType::credentials));
    }
};

} // namespace

TEST_F(UserRepositoryTest, AutoDialerHearsPresenceAndFailuresGiveFalse)
{
    EXPECT_FALSE(test::waitOrThrow(repository.sendVydSipStatus(3))); // no user
    storeUser(Dnd1hStatus());
    EXPECT_TRUE(test::waitOrThrow(repository.sendVydSipStatus(3)));
    storeUser(OnlineStatus());
    EXPECT_TRUE(test::waitOrThrow(repository.sendVydSipStatus(std::nullopt)));
    // Three sends were made, but the first had no user and never reached the sender.
    ASSERT_EQ(vydCalls.size(), 2);
    EXPECT_EQ(vydCalls[0].projectId, QStringLiteral("4021"));
    EXPECT_EQ(vydCalls[0].qorSip, QStringLiteral("anna_1001"));
    EXPECT_FALSE(vydCalls[0].isOnline); // do not disturb: offline for the auto-dialer
    EXPECT_EQ(vydCalls[0].customStatusId, 3);
    EXPECT_TRUE(vydCalls[1].isOnline);
    vydFails = true;
    EXPECT_FALSE(test::waitOrThrow(repository.sendVydSipStatus(3)));
}

TEST_F(UserRepositoryTest, CustomStatusesComeThroughAFiveSecondCache)
{
    // Unlike sending presence, asking for custom statuses without a user is an error for the
    // caller.
    EXPECT_THROW(test::waitOrThrow(repository.getCustomStatuses()), std::runtime_error);
    storeUser(OnlineStatus());
    EXPECT_EQ(test::waitOrThrow(repository.getCustomStatusesCached()).size(), 1);
    EXPECT_EQ(test::waitOrThrow(repository.getCustomStatusesCached()).size(), 1);
    EXPECT_EQ(fetchedProjects, QList<qint64> { 4021 });
    // The clock moves from 1000000 to 1005001, one millisecond beyond the five seconds, so the
    // next call must fetch again.
    now += 5001;
    test::waitOrThrow(repository.getCustomStatusesCached());
    EXPECT_EQ(fetchedProjects.size(), 2);
    test::waitOrThrow(repository.dispose());
}
