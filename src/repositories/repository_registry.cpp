/*
 * Wires the application's repositories to their data providers and builds each one on its first
 * read. An accessor asks its slot for the object, and the slot runs the builder lambda only while
 * it is empty, so later reads return the same instance. The builders share the user, settings and
 * visitors providers held by the registry, which is how a change stored through one repository
 * becomes visible to the others. Call history and telephony also read the contact book accessor
 * while being built, so the contact book comes into being with them if it was not there yet.
 */
#include "repositories/repository_registry.h"

#include "app/app_version.h"
#include "data_providers/app_info_data_provider.h"
#include "data_providers/audio_device_data_provider.h"
#include "data_providers/authentication_api_data_provider.h"
#include "data_providers/call_history_data_provider.h"
#include "data_providers/call_statistic_data_provider.h"
#include "data_providers/check_project_status_and_is_vyd_enabled_provider.h"
#include "data_providers/cloud_settings_data_provider.h"
#include "data_providers/custom_status_data_provider.h"
#include "data_providers/departments_data_provider.h"
#include "data_providers/employees_api_data_provider.h"
#include "data_providers/events/desktop_events_data_provider.h"
#include "data_providers/google_sign_in_data_provider.h"
#include "data_providers/inside_info_api_data_provider.h"
#include "data_providers/messenger_api_data_provider.h"
#include "data_providers/mini_crm_api_data_provider.h"
#include "data_providers/power_dialer_api_data_provider.h"
#include "data_providers/qor_version_api_data_provider.h"
#include "data_providers/registry_data_provider.h"
#include "data_providers/taskbar/windows_notification_taskbar.h"
#include "data_providers/vyd_api_data_provider.h"
#include "media/webrtc_media_session_factory.h"
#include "repositories/app_info_repository.h"
#include "repositories/audio_device_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_control_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_vyd_enabled_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/inside_info_repository.h"
#include "repositories/media_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/notification_taskbar_repository.h"
#include "repositories/power_dialer_repository.h"
#include "repositories/registry_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/stored_user_access.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "sip/sip_user_agent.h"

namespace telvana
{

namespace
{

// One repository, built on the first read.
template <typename T> class Lazy
{
public:
    // The builder runs only while the slot is empty. If it throws, nothing is stored and the next
    // read tries again. The slot is still empty during the build, so a builder that led back to
    // its own accessor would recurse without end; this is why builders may only read repositories
    // listed earlier. No lock is taken, so first reads have to come from one thread at a time.
    template <typename Build> T &get(Build &&build)
    {
        if (!m_value)
            m_value = build();
        return *m_value;
    }
    // Looks at the slot without filling it, so counting does not build anything.
    bool built() const { return m_value != nullptr; }

private:
    // The object sits on the heap and is not replaced once built, so references returned by get
    // stay valid as long as the slot.
    std::unique_ptr<T> m_value;
};

// Turns the shared provider into the read and write functions that the mini-CRM based repositories
// expect. Both lambdas hold the provider by shared pointer and call it anew each time, so they see
// the current user and not the one present at build time.
StoredUserAccess usersOf(const std::shared_ptr<UserDataProvider> &user)
{
    return { [user]() { return user->getUser(); }, [user](const User &u) { user->setUser(u); } };
}

std::optional<SipUaUserData> sipUserData(const std::optional<User> &user)
{
    if (!user)
        return std::nullopt;
    // The values are matched by position, so their order has to follow the members of
    // SipUaUserData; several neighbours are alike in kind, and a swap could pass the compiler.
    return SipUaUserData { user->qorSip, user->qorPassword, user->registrationServer, user->getUserNameForLogin(),
        user->turnServers, user->turnTtl, user->turnPassword };
}

std::optional<SipUaSettingsData> sipSettingsData(const std::optional<Settings> &settings)
{
    if (!settings)
        return std::nullopt;
    // The TURN mode is reduced to a flag: relay gives true, any other mode false. The registration
    // server here comes from the debug settings, while sipUserData supplies the one stored with
    // the user.
    return SipUaSettingsData { settings->voIPSettings.userSTUNServer, settings->voIPSettings.useTurn,
        settings->voIPSettings.turnMode == TurnMode::relay, settings->debugSettings.registrationServer };
}

} // namespace

// Defined here so that the header can do with forward declarations of the repositories. Members
// are destroyed in reverse order, which matters wherever one slot points into another.
struct RepositoryRegistry::Slots {
    Lazy<UserRepository> user;
    Lazy<AuthenticationRepository> authentication;
    Lazy<MessengerAPIRepository> messenger;
    Lazy<EventsRepository> events;
    Lazy<ClientsOnSiteRepository> clientsOnSite;
    Lazy<SIPUARepository> sipua;
    // Has to stay above callHistory and telephony: both are built with a plain pointer to this
    // repository, and the later position means they are destroyed before it.
    Lazy<ContactBookRepository> contactBook;
    Lazy<CallHistoryRepository> callHistory;
    Lazy<InsideInfoRepository> insideInfo;
    Lazy<SettingsRepository> settings;
    Lazy<AppInfoRepository> appInfo;
    Lazy<VersionRepository> version;
    Lazy<CheckProjectStatusAndIsVydEnabledRepository> projectStatus;
    Lazy<CallStatisticRepository> callStatistic;
    Lazy<NotificationTaskbarRepository> taskbar;
    Lazy<AudioDeviceRepository> audioDevice;
    Lazy<TelephonyDataStoreRepository> telephony;
    Lazy<MiniCrmRepository> miniCrm;
    Lazy<PowerDialerRepository> powerDialer;
    Lazy<CallControlRepository> callControl;
    Lazy<RegistryRepository> registry;
    Lazy<MediaRepository> media;
    // The media engine of the SIP user agents.
    std::unique_ptr<media::WebRtcMediaSessionFactory> mediaFactory;
};

// The providers are made from m_storage and not from the parameter, which has been moved from by
// then. This relies on m_storage being declared first in the class, since members are initialised
// in declaration order.
RepositoryRegistry::RepositoryRegistry(std::shared_ptr<LocalStorage> storage)
    : m_storage(std::move(storage))
    , m_user(std::make_shared<UserDataProvider>(m_storage))
    , m_settings(std::make_shared<SettingsDataProvider>(m_storage))
    , m_clientsOnSite(std::make_shared<ClientsOnSiteDataProvider>())
    , m_slots(std::make_unique<Slots>())
{
}

// Has to be defined where Slots is complete, because the unique pointer deletes it here.
RepositoryRegistry::~RepositoryRegistry() = default;

UserRepository &RepositoryRegistry::userRepository()
{
    return m_slots->user.get([this] {
        auto vyd = std::make_shared<VYDAPIDataProvider>();
        auto statuses = std::make_shared<CustomStatusDataProvider>();
        // The status lambda owns its provider through the captured shared pointer, so the provider
        // lives as long as the repository keeps the function.
        return std::make_unique<UserRepository>(m_user, UserRepository::sendingThrough(vyd),
            [statuses](qint64 projectId) { return statuses->getCustomStatusesList(projectId); });
    });
}

AuthenticationRepository &RepositoryRegistry::authenticationRepository()
{
    return m_slots->authentication.get([this] {
        return std::make_unique<AuthenticationRepository>(std::make_shared<AuthenticationAPIDataProvider>(), m_settings,
            m_user, std::make_shared<GoogleSignInDataProvider>());
    });
}

MessengerAPIRepository &RepositoryRegistry::messengerAPIRepository()
{
    return m_slots->messenger.get([this] {
        // Has a mini-CRM provider of its own, yet shares the token with the other mini-CRM
        // repositories: each reads and writes it through the same stored user, so a token renewed
        // by one is found by the next.
        return std::make_unique<MessengerAPIRepository>(
            usersOf(m_user), std::make_shared<MiniCrmAPIDataProvider>(), std::make_shared<MessengerAPIDataProvider>());
    });
}

EventsRepository &RepositoryRegistry::eventsRepository()
{
    return m_slots->events.get([this] {
        // Copied into a local so that the lambda captures the provider itself and does not depend
        // on the registry through this.
        auto user = m_user;
        return std::make_unique<EventsRepository>([user]() { return user->getUser(); }, createEventsDataProvider());
    });
}

ClientsOnSiteRepository &RepositoryRegistry::clientsOnSiteRepository()
{
    return m_slots->clientsOnSite.get(
        [this] { return std::make_unique<ClientsOnSiteRepository>(m_user, m_clientsOnSite); });
}

SIPUARepository &RepositoryRegistry::sipuaRepository()
{
    return m_slots->sipua.get([this] {
        auto user = m_user;
        auto settings = m_settings;
        // A plain pointer is enough while the registry lives: Slots is a separate heap object that
        // is never replaced, and the SIP repository is itself one of its members.
        Slots *holder = m_slots.get();
        // Settings and user are passed as functions, so each call converts what is stored at that
        // moment; both give an empty result when nothing is stored.
        return std::make_unique<SIPUARepository>([settings]() { return sipSettingsData(settings->getSettings()); },
            [user]() { return sipUserData(user->getUser()); },
            [holder]() {
                // The media factory is made when the first user agent is requested, not when the
                // registry is built. Later agents reuse it: two requests give two agents but one
                // factory.
                if (!holder->mediaFactory)
                    holder->mediaFactory = std::make_unique<media::WebRtcMediaSessionFactory>();
                // Each call makes a new agent, which receives the factory as a plain pointer while
                // ownership stays with Slots.
                return std::make_unique<sip::SipUserAgent>(holder->mediaFactory.get());
            },
            appVersion().sipUserAgent());
    });
}

ContactBookRepository &RepositoryRegistry::contactBookRepository()
{
    return m_slots->contactBook.get([this] {
        return std::make_unique<ContactBookRepository>(usersOf(m_user), std::make_shared<MiniCrmAPIDataProvider>(),
            std::make_shared<EmployeesAPIDataProvider>(), std::make_shared<DepartmentsDataProvider>());
    });
}

CallHistoryRepository &RepositoryRegistry::callHistoryRepository()
{
    return m_slots->callHistory.get([this] {
        // Reading the accessor here builds the contact book if needed. On a fresh registry this
        // one call fills two slots, so builtCount goes from 0 to 2.
        return std::make_unique<CallHistoryRepository>(m_user, m_settings, std::make_unique<CallHistoryDataProvider>(),
            CallHistoryRepository::contactBookOf(&contactBookRepository()));
    });
}

InsideInfoRepository &RepositoryRegistry::insideInfoRepository()
{
    return m_slots->insideInfo.get([this] {
        auto settings = m_settings;
        return std::make_unique<InsideInfoRepository>(
            usersOf(m_user), [settings]() { return settings->getSettings(); },
            std::make_shared<InsideInfoAPIDataProvider>(), std::make_shared<MiniCrmAPIDataProvider>());
    });
}

SettingsRepository &RepositoryRegistry::settingsRepository()
{
    return m_slots->settings.get([this] {
        return std::make_unique<SettingsRepository>(m_settings, m_user, std::make_unique<CloudSettingsDataProvider>());
    });
}

AppInfoRepository &RepositoryRegistry::appInfoRepository()
{
    return m_slots->appInfo.get(
        [this] { return std::make_unique<AppInfoRepository>(std::make_unique<AppInfoDataProvider>(m_storage)); });
}

VersionRepository &RepositoryRegistry::versionRepository()
{
    return m_slots->version.get([this] {
        // Uses a second AppInfoDataProvider next to the one in appInfoRepository; the two are
        // separate objects over the same storage.
        return std::make_unique<VersionRepository>(
            std::make_unique<AppInfoDataProvider>(m_storage), std::make_unique<QORVersionAPIDataProvider>());
    });
}

CheckProjectStatusAndIsVydEnabledRepository &RepositoryRegistry::checkProjectStatusAndIsVydEnabledRepository()
{
    return m_slots->projectStatus.get([this] {
        return std::make_unique<CheckProjectStatusAndIsVydEnabledRepository>(
            std::make_unique<CheckProjectStatusAndIsVydEnabledProvider>(), m_user);
    });
}

CallStatisticRepository &RepositoryRegistry::callStatisticRepository()
{
    return m_slots->callStatistic.get([this] {
        return std::make_unique<CallStatisticRepository>(std::make_unique<CallStatisticDataProvider>(), m_user);
    });
}

NotificationTaskbarRepository &RepositoryRegistry::notificationTaskbarRepository()
{
    // Nothing is captured, as the taskbar object needs neither the storage nor a shared provider.
    return m_slots->taskbar.get(
        [] { return std::make_unique<NotificationTaskbarRepository>(std::make_unique<WindowsNotificationTaskbar>()); });
}

AudioDeviceRepository &RepositoryRegistry::audioDeviceRepository()
{
    return m_slots->audioDevice.get([] { return std::make_unique<AudioDeviceRepository>(AudioDevicesDataProvider()); });
}

TelephonyDataStoreRepository &RepositoryRegistry::telephonyDataStoreRepository()
{
    return m_slots->telephony.get([this] {
        // The contact book repository is resolved once, at build time, but its cached book is
        // looked up on each call of the lambda, so a book loaded later is still found.
        ContactBookRepository *book = &contactBookRepository();
        return std::make_unique<TelephonyDataStoreRepository>([book]() -> std::shared_ptr<const ContactBook> {
            const auto cached = book->cachedContactBook();
            // A null pointer tells the caller that no contact book is cached yet; the lambda does
            // not start loading one.
            if (!cached)
                return nullptr;
            // Copies the whole book, so the receiver keeps a fixed snapshot even if the cache is
            // replaced afterwards. The price is one full copy per call.
            return std::make_shared<const ContactBook>(*cached);
        });
    });
}

MiniCrmRepository &RepositoryRegistry::miniCrmRepository()
{
    return m_slots->miniCrm.get([this] {
        // No clock is passed, so token expiry is judged by the local system time.
        return std::make_unique<MiniCrmRepository>(usersOf(m_user), std::make_shared<MiniCrmAPIDataProvider>());
    });
}

PowerDialerRepository &RepositoryRegistry::powerDialerRepository()
{
    return m_slots->powerDialer.get([this] {
        return std::make_unique<PowerDialerRepository>(m_user, std::make_unique<PowerDialerAPIDataProvider>());
    });
}

CallControlRepository &RepositoryRegistry::callControlRepository()
{
    return m_slots->callControl.get([this] {
        return std::make_unique<CallControlRepository>(m_user, std::make_unique<CallControlAPIDataProvider>());
    });
}

RegistryRepository &RepositoryRegistry::registryRepository()
{
    return m_slots->registry.get(
        [this] { return std::make_unique<RegistryRepository>(std::make_unique<RegistryDataProvider>(m_storage)); });
}

MediaRepository &RepositoryRegistry::mediaRepository()
{
    // Passes the provider by reference, without shared ownership. That holds because m_slots is
    // declared after m_user and is therefore destroyed first.
    return m_slots->media.get([this] { return std::make_unique<MediaRepository>(*m_user); });
}

int RepositoryRegistry::builtCount() const
{
    const Slots &s = *m_slots;
    // The list is kept by hand: a new slot has to be added here too, or it goes uncounted. The
    // media factory is left out because it is not a repository.
    const bool built[] = { s.user.built(), s.authentication.built(), s.messenger.built(), s.events.built(),
        s.clientsOnSite.built(), s.sipua.built(), s.contactBook.built(), s.callHistory.built(), s.insideInfo.built(),
        s.settings.built(), s.appInfo.built(), s.version.built(), s.projectStatus.built(), s.callStatistic.built(),
        s.taskbar.built(), s.audioDevice.built(), s.telephony.built(), s.miniCrm.built(), s.powerDialer.built(),
        s.callControl.built(), s.registry.built(), s.media.built() };
    int count = 0;
    for (const bool b : built)
        count += b ? 1 : 0;
    return count;
}

} // namespace telvana
