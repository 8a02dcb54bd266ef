/*
 * Checks that the registry creates repositories lazily, keeps one instance of each and lets them
 * share their providers. The first test reads the repositories in a fixed order and follows the
 * built count, so a dependency built along the way shows up as an extra step. The second writes
 * through a provider and reads through a repository. Both keep their data in memory.
 */
#include "data_providers/local_storage/local_storage.h"
#include "repositories/call_control_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/repository_registry.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "support/memory_storage.h"

#include <QCoreApplication>
#include <QHash>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

using test::MemoryStorage;

} // namespace

TEST(RepositoryRegistry, EachRepositoryIsBuiltOnceOnItsFirstRead)
{
    RepositoryRegistry registry(std::make_shared<MemoryStorage>());
    EXPECT_EQ(registry.builtCount(), 0);

    // Kept as a reference so that the second read can be compared by address: equal addresses mean
    // the same object, not an equal copy.
    SettingsRepository &settings = registry.settingsRepository();
    EXPECT_EQ(registry.builtCount(), 1);
    EXPECT_EQ(&registry.settingsRepository(), &settings);
    EXPECT_EQ(registry.builtCount(), 1);

    // The call history and the telephony data store look up the contact book,
    // which is built once for both.
    CallHistoryRepository &history = registry.callHistoryRepository();
    // One for the settings, one for the history and one for the contact book it pulled in,
    // although the book was not asked for yet.
    EXPECT_EQ(registry.builtCount(), 3);
    ContactBookRepository &book = registry.contactBookRepository();
    registry.telephonyDataStoreRepository();
    EXPECT_EQ(registry.builtCount(), 4);
    EXPECT_EQ(&registry.contactBookRepository(), &book);
    EXPECT_EQ(&registry.callHistoryRepository(), &history);

    EventsRepository &events = registry.eventsRepository();
    SIPUARepository &sipua = registry.sipuaRepository();
    UserRepository &user = registry.userRepository();
    EXPECT_EQ(&registry.eventsRepository(), &events);
    EXPECT_EQ(&registry.sipuaRepository(), &sipua);
    EXPECT_EQ(&registry.userRepository(), &user);
    // Four before, plus events, SIP user agent and user; the repeated reads add nothing.
    EXPECT_EQ(registry.builtCount(), 7);
    CallControlRepository &callControl = registry.callControlRepository();
    EXPECT_EQ(&registry.callControlRepository(), &callControl);
    EXPECT_EQ(registry.builtCount(), 8);
    // Nothing is started by building: the SIP user agent waits for connect.
    EXPECT_EQ(sipua.userAgent(), nullptr);
}

TEST(RepositoryRegistry, SharedProvidersSeeOneStore)
{
    auto storage = std::make_shared<MemoryStorage>();
    RepositoryRegistry registry(storage);
    Settings changed = Settings::defaultState();
    changed.callHistorySettings.callsLimit = QStringLiteral("100");
    registry.settingsDataProvider()->setSettings(changed);
    QCoreApplication::processEvents();
    EXPECT_EQ(registry.settingsRepository().getSettings().callHistorySettings.callsLimit, QStringLiteral("100"));
}
