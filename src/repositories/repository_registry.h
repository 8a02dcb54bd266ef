#pragma once

#include "data_providers/clients_on_site_data_provider.h"
#include "data_providers/local_storage/local_storage.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"

#include <functional>
#include <memory>

namespace telvana
{

class AppInfoRepository;
class AudioDeviceRepository;
class AuthenticationRepository;
class CallControlRepository;
class CallHistoryRepository;
class CallStatisticRepository;
class CheckProjectStatusAndIsVydEnabledRepository;
class ClientsOnSiteRepository;
class ContactBookRepository;
class EventsRepository;
class InsideInfoRepository;
class MediaRepository;
class MessengerAPIRepository;
class MiniCrmRepository;
class NotificationTaskbarRepository;
class PowerDialerRepository;
class RegistryRepository;
class SettingsRepository;
class SIPUARepository;
class TelephonyDataStoreRepository;
class UserRepository;
class VersionRepository;

// The repositories of the application, each built the first time something
// reads it and kept for the life of the registry (the process). One user
// provider, one settings provider and one visitors provider are shared; every
// other provider is made by its repository's builder, each API provider with
// an ApiClient of its own. A builder only reads repositories listed before it.
class RepositoryRegistry
{
public:
    explicit RepositoryRegistry(std::shared_ptr<LocalStorage> storage);
    ~RepositoryRegistry();

    RepositoryRegistry(const RepositoryRegistry &) = delete;
    RepositoryRegistry &operator=(const RepositoryRegistry &) = delete;

    UserRepository &userRepository(); // 1
    AuthenticationRepository &authenticationRepository(); // 2
    MessengerAPIRepository &messengerAPIRepository(); // 3
    EventsRepository &eventsRepository(); // 4
    ClientsOnSiteRepository &clientsOnSiteRepository(); // 5
    SIPUARepository &sipuaRepository(); // 6
    ContactBookRepository &contactBookRepository(); // 7
    CallHistoryRepository &callHistoryRepository(); // 8
    InsideInfoRepository &insideInfoRepository(); // 9
    SettingsRepository &settingsRepository(); // 10
    AppInfoRepository &appInfoRepository(); // 11
    VersionRepository &versionRepository(); // 12
    CheckProjectStatusAndIsVydEnabledRepository &checkProjectStatusAndIsVydEnabledRepository(); // 13
    CallStatisticRepository &callStatisticRepository(); // 14
    NotificationTaskbarRepository &notificationTaskbarRepository(); // 15
    AudioDeviceRepository &audioDeviceRepository(); // 16
    TelephonyDataStoreRepository &telephonyDataStoreRepository(); // 17
    MiniCrmRepository &miniCrmRepository(); // 18
    PowerDialerRepository &powerDialerRepository(); // 19
    CallControlRepository &callControlRepository(); // 20
    RegistryRepository &registryRepository(); // 21
    MediaRepository &mediaRepository(); // 22

    // How many repositories have been built so far (diagnostics and tests).
    int builtCount() const;

    const std::shared_ptr<UserDataProvider> &userDataProvider() const { return m_user; }
    const std::shared_ptr<SettingsDataProvider> &settingsDataProvider() const { return m_settings; }

private:
    struct Slots;

    std::shared_ptr<LocalStorage> m_storage;
    std::shared_ptr<UserDataProvider> m_user;
    std::shared_ptr<SettingsDataProvider> m_settings;
    std::shared_ptr<ClientsOnSiteDataProvider> m_clientsOnSite;
    std::unique_ptr<Slots> m_slots;
};

} // namespace telvana
