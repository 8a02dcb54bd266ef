#include "data_providers/local_storage/local_storage.h"
#include "repositories/app_info_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/power_dialer_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/version_repository.h"
#include "support/await.h"
#include "support/memory_storage.h"

#include <QCoreApplication>
#include <QHash>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// A store held in memory.
using test::MemoryStorage;

Employee employee(const QString &fio, const QString &extension, const QString &sip)
{
    Employee e;
    e.fio = fio;
    e.extensionNumber = extension;
    EmployeeContact contact;
    contact.type = EmployeeContactType::sip;
    contact.direction = sip;
    e.directions.main << contact;
    return e;
}

} // namespace

TEST(SettingsRepository, EmptyStoreGivesDefaultsAndStartUpInstanceNeverUploads)
{
    auto storage = std::make_shared<MemoryStorage>();
    SettingsRepository repository(std::make_shared<SettingsDataProvider>(storage));
    EXPECT_EQ(repository.getSettings(), Settings::defaultState());
    EXPECT_EQ(telvana::test::waitOrThrow(repository.saveSettingsToCloud()), std::nullopt);

    // Settings that cannot be read also give the defaults.
    storage->entries.insert(QStringLiteral("settings"), Json { { "broken", true } });
    EXPECT_EQ(repository.getSettings(), Settings::defaultState());
}

TEST(AppInfoAndVersionRepositories, StoredInfoRoundTripsAndVersionNeedsIt)
{
    auto storage = std::make_shared<MemoryStorage>();
    AppInfoRepository appInfo(std::make_unique<AppInfoDataProvider>(storage));
    EXPECT_EQ(appInfo.getAppInfo(), std::nullopt);
    VersionRepository version(
        std::make_unique<AppInfoDataProvider>(storage), std::make_unique<QORVersionAPIDataProvider>());
    EXPECT_THROW(telvana::test::waitOrThrow(version.checkVersion()), std::runtime_error);
    const AppInfo info { QStringLiteral("Telvana"), QStringLiteral("1.2.3"), QStringLiteral("main"),
        QStringLiteral("abc"), QStringLiteral("linux") };
    appInfo.setAppInfo(info);
    QCoreApplication::processEvents();
    EXPECT_EQ(appInfo.getAppInfo(), info);
}

TEST(PowerDialerRepository, UpdateWithoutStoredUserGivesFalse)
{
    auto storage = std::make_shared<MemoryStorage>();
    PowerDialerRepository repository(
        std::make_shared<UserDataProvider>(storage), std::make_unique<PowerDialerAPIDataProvider>());
    EXPECT_FALSE(
        telvana::test::waitOrThrow(repository.updateCallCompletionStatus(5, PowerDialerCallCompletionStatus::ok)));
    EXPECT_THROW(telvana::test::waitOrThrow(repository.getPowerDialerData()), std::runtime_error);
}

TEST(CallHistoryRepository, ColleaguesNamesFilledFromTheContactBook)
{
    ContactBook book;
    book.employees << employee(QStringLiteral("Ivan Petrenko"), QStringLiteral("101"), QStringLiteral("ivan.sip"))
                   << employee(QStringLiteral("Oksana Bondar"), QStringLiteral("102"), QStringLiteral("oksana"));
    struct Case {
        const char *why;
        QString caller;
        QString dst;
        QString callType;
        QString clientName;
        QString expected;
    };
    const QList<Case> cases = {
        { "three-digit extension", "101", "200", "in", "", "Ivan Petrenko" },
        { "outgoing looks at dst", "999", "102", "out", "", "Oksana Bondar" },
        { "SIP URI by its user part", "sip:oksana@pbx.local", "200", "in", "", "Oksana Bondar" },
        { "ten digits are not looked up", "3805011122", "200", "in", "", "" },
        { "a name already set stays", "101", "200", "in", "Client A", "Client A" },
        { "unknown extension", "555", "200", "in", "", "" },
    };
    for (const auto &c : cases) {
        MissedCall call;
        call.caller = c.caller;
        call.dst = c.dst;
        call.callType = c.callType;
        call.clientName = c.clientName;
        const auto out = CallHistoryRepository::enrichCallsWithEmployeeNames(QList<MissedCall> { call }, book);
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0].clientName, c.expected) << c.why;
    }
    // Before the contact book is loaded the list stays as it is.
    MyCall call;
    call.caller = QStringLiteral("101");
    EXPECT_EQ(CallHistoryRepository::enrichCallsWithEmployeeNames(QList<MyCall> { call }, std::nullopt)[0].clientName,
        QString());
}
