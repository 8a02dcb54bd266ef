/*
 * Builds and tears down the app's central state object, and handles its navigation, settings,
 * full-screen and permission events. The constructor fills the first CoreState from stored user
 * and settings, binds each event type to a handler, arms timers, installs platform hooks and then
 * queues three start-up events. Handlers copy the current state, change a few fields and emit the
 * copy, so untouched fields carry over. Outside callbacks mostly add events instead of changing
 * state themselves. Platform hooks are optional and are tested before use, while the clock is
 * filled in when absent.
 */
#include "bloc/core/core_bloc.h"

#include "app/detached_task.h"
#include "repositories/audio_device_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/media_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/notification_taskbar_repository.h"
#include "repositories/repository_registry.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "services/hotkeys/hotkey_service.h"
#include "services/localization.h"

namespace telvana
{

// Gathers the repositories from the registry without taking ownership, so the registry must
// outlive the bloc that uses them. The last three members hold addresses, which lets other callers
// leave them null; close() tests media for that reason.
CoreRepositories CoreRepositories::from(RepositoryRegistry &registry)
{
    return CoreRepositories {
        .user = registry.userRepository(),
        .taskbar = registry.notificationTaskbarRepository(),
        .authentication = registry.authenticationRepository(),
        .messenger = registry.messengerAPIRepository(),
        .settings = registry.settingsRepository(),
        .callHistory = registry.callHistoryRepository(),
        .contactBook = registry.contactBookRepository(),
        .clientsOnSite = registry.clientsOnSiteRepository(),
        .audioDevices = registry.audioDeviceRepository(),
        .insideInfo = registry.insideInfoRepository(),
        .projectStatus = registry.checkProjectStatusAndIsVydEnabledRepository(),
        .callStatistic = registry.callStatisticRepository(),
        .version = registry.versionRepository(),
        .events = registry.eventsRepository(),
        .telephonyDataStore = &registry.telephonyDataStoreRepository(),
        .registry = &registry.registryRepository(),
        .media = &registry.mediaRepository(),
    };
}

// Returns the untranslated key, so callers pass it through translate(). Valid indexes are 0 to 4:
// 2 gives "Dialer", while -1 and 5 give nullptr, which must be checked before translating. The
// range test has to grow along with the array.
const char *CoreBloc::navigationTitleKey(int index)
{
    static const char *const titles[] = { "Messengers", "Call History", "Dialer", "Clients on site", "Contact book" };
    if (index < 0 || index > 4)
        return nullptr;
    return titles[index];
}

// Runs while the base class is still being constructed, so it works from its arguments and not
// from members. With no stored user the status is a default OnlineStatus, and a missing or empty
// username becomes the translated "Unknown".
CoreState CoreBloc::initialState(const CoreRepositories &repositories, const QDateTime &now)
{
    const std::optional<User> user = repositories.user.getUser();
    const Settings settings = repositories.settings.getSettings();
    CoreState state;
    // Title and index must describe the same item; both use 2, so the app starts on "Dialer" and
    // the null result of navigationTitleKey can't occur here.
    state.pageTitle = translate(navigationTitleKey(2));
    state.navigationIndex = 2;
    state.appStatus = user ? user->appStatus : OnlineStatus();
    state.username = (user && !user->username.isEmpty()) ? user->username : translate("Unknown");
    state.lang = settings.applicationSettings.lang;
    state.lastCheckVersionTime = now; // the construction time
    state.selectedAudioInput = settings.notificationsAndSoundsSettings.audioInput;
    state.selectedAudioOutput = settings.notificationsAndSoundsSettings.audioOutput;
    return state;
}

// The base is initialised before the members, so platform.clock is read for the start time before
// platform is moved into m_platform. From then on only m_platform may be used.
CoreBloc::CoreBloc(CoreRepositories repositories, CoreLinks links, CorePlatform platform,
    LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet)
    : Base(initialState(repositories, platform.clock ? platform.clock->now() : QDateTime::currentDateTime()), lifecycle,
        internet, repositories.events)
    , m_repositories(repositories)
    , m_links(links)
    , m_platform(std::move(platform))
    , m_coreEvents(std::make_unique<CoreEventStream>())
{
    // A missing clock is replaced before any timer is made, because makeTimer() below is called
    // without a null check.
    if (!m_platform.clock)
        m_platform.clock = std::make_shared<SystemCoreClock>();
    const std::optional<User> user = m_repositories.user.getUser();
    if (user && m_platform.setCrashReportUser) {
        m_platform.setCrashReportUser(Json { { "id", QString::number(user->id).toStdString() },
            { "username", user->username.toStdString() }, { "data", Json { { "sip", user->qorSip.toStdString() } } } });
    }

    // Handlers are bound before the timers are armed, the hooks installed and the first events
    // added, so that an event raised by any of these finds its handler. A new event type needs its
    // own line here.
    on<NavigatePageCoreEvent>(&CoreBloc::_coreNavigatePage);
    on<InternetAvailableEvent>(&CoreBloc::_internetConnected);
    on<InternetNotAvailableEvent>(&CoreBloc::_internetNotConnected);
    on<NewerVersionIsAvailableEvent>(&CoreBloc::_showVersionNotification);
    on<UserSetAppStatusCoreEvent>(&CoreBloc::_userSetAppStatusCoreEvent);
    on<DialogsWSSCoreEvent>(&CoreBloc::_dialogsWSSCoreEvent);
    on<CloseAppEvent>(&CoreBloc::_closeAppHandler);
    on<CancelCloseAppEvent>(&CoreBloc::_cancelCloseAppHandler);
    on<ConfirmCloseAppEvent>(&CoreBloc::_confirmCloseWindowAppHandler);
    on<CheckProjectStatusEvent>(&CoreBloc::_checkProjectStatusEvent);
    on<SetQORCallStatisticRedisEvent>(&CoreBloc::_setQORCallStatisticRedisEvent);
    on<ApplyAppSettingsEvent>(&CoreBloc::_applyAppSettingsHandler);
    on<CheckVersionEvent>(&CoreBloc::_checkVersionHandler);
    on<CoreSaveSettingsToCloudEvent>(&CoreBloc::_coreSaveSettingsToCloud);
    on<CoreChangeCurrentPageEvent>(&CoreBloc::_coreChangeCurrentPage);
    on<CoreSetCurrentCallViewRouteEvent>(&CoreBloc::_coreSetCurrentCallViewRouteEvent);
    on<CoreChangeAudioDeviceEvent>(&CoreBloc::_coreChangeAudioDeviceEvent);
    on<CoreInitAudioDeviceEvent>(&CoreBloc::_coreInitAudioDeviceEvent);
    on<CoreUpdateAudioInputEvent>(&CoreBloc::_coreUpdateAudioInputEvent);
    on<CoreUpdateAudioOutputEvent>(&CoreBloc::_coreUpdateAudioOutputEvent);
    on<CoreSelectAudioDeviceErrorEvent>(&CoreBloc::_coreSelectAudioDeviceErrorEvent);
    on<CoreSetSpeakerAudioDeviceEvent>(&CoreBloc::_coreSetSpeakerAudioDeviceEvent);
    on<CoreCheckAudioDevicesAreAvailable>(&CoreBloc::_coreCheckAudioDevicesAreAvailable);
    on<CoreScreenSizeChangedEvent>(&CoreBloc::_coreScreenSizeChangedEventEvent);
    on<CoreCheckInternetConnectionEvent>(&CoreBloc::_coreCheckInternetConnectionEvent);
    on<CheckAppPermissionsCoreEvent>(&CoreBloc::_checkAppPermissionsCoreEvent);
    on<CoreRequestNotificationsSettingsEvent>(&CoreBloc::_coreRequestNotificationsSettingsEvent);
    on<CoreRequestUseFullScreenEvent>(&CoreBloc::_coreRequestUseFullScreenEvent);
    on<CoreGetStatusesEvent>(&CoreBloc::_coreGetStatusesEvent);
    on<CoreFilterCustomStatusesEvent>(&CoreBloc::_coreFilterCustomStatusesEvent);
    on<_CoreCustomStatusErrorEvent>(&CoreBloc::_coreCustomStatusErrorEvent);
    on<_CoreDialogServerEvent>(&CoreBloc::_coreDialogServerEvent);
    on<_CoreContactsSyncedEvent>(&CoreBloc::_coreContactsSyncedEvent);
    on<_CoreResendStatusEvent>(&CoreBloc::_coreResendStatusEvent);
    on<_CoreHotkeyActionEvent>(&CoreBloc::_coreHotkeyActionEvent);

    // The timers are created before the arm calls below, and close() stops several of them without
    // a null check, so they must exist for every constructed bloc.
    m_dndTimer = m_platform.clock->makeTimer();
    m_projectStatusTimer = m_platform.clock->makeTimer();
    m_cloudUploadTimer = m_platform.clock->makeTimer();
    m_versionTimer = m_platform.clock->makeTimer();

    armProjectStatusTimer(projectStatusIntervalMs);
    armVersionTimer();

    restoreDndExpiry();

    if (m_platform.watchWindowClose)
        m_platform.watchWindowClose(this, [this] { onWindowClose(); });
    if (m_platform.watchWindowResize)
        m_platform.watchWindowResize(this, [this] { onWindowResized(); });
    if (m_platform.setPreventClose)
        m_platform.setPreventClose(true);

    if (m_platform.hotkeys)
        initHotkeys();

    if (m_platform.makeSleepHelper) {
        // The helper's callbacks capture this, so they also hold a weak pointer to m_alive. The
        // destructor releases m_alive, and a callback that finds it expired returns before
        // touching any member.
        std::weak_ptr<bool> alive = m_alive;
        m_sleepHelper = m_platform.makeSleepHelper(
            [this, alive] {
                if (alive.expired())
                    return;
                // A closed voip bloc is not asked to reconnect, but runEvents() is still called.
                if (!m_links.voip.isClosed())
                    m_links.voip.reconnect();
                runEvents();
            },
            [this, alive] {
                if (alive.expired() || isClosed())
                    return;
                // Quitting goes through the same CloseAppEvent handler as other close requests,
                // not straight to close().
                add(CloseAppEvent {});
            });
    }

    // Queued last, when handlers, timers and hooks are all in place. The permissions event is also
    // what starts the TURN refresher.
    add(CoreInitAudioDeviceEvent {});
    add(CoreCheckInternetConnectionEvent {});
    add(CheckAppPermissionsCoreEvent {});
}

// Covers a bloc destroyed while its audio listener is still registered: the flag tells whether
// removeListeners() has already taken it out, so it isn't removed a second time.
CoreBloc::~CoreBloc()
{
    *m_alive = false;
    // Expires the weak pointers held by the callbacks, before the members they use are destroyed.
    m_alive.reset();
    if (m_audioListenerRegistered && m_audioListener)
        m_repositories.audioDevices.removeListener(m_audioListener);
}

void CoreBloc::addListeners()
{
    Base::addListeners();
    // The listener is created once and kept, because removal passes the same shared pointer that
    // was added. Later calls reuse it.
    if (!m_audioListener) {
        std::weak_ptr<bool> alive = m_alive;
        m_audioListener
            = std::make_shared<AudioDevicesChangeListener>(AudioDevicesChangeListener { [this, alive](const QString &) {
                  // The string argument is ignored; any change leads to the same event, and
                  // nothing is added once the bloc is closed.
                  if (alive.expired() || isClosed())
                      return;
                  add(CoreChangeAudioDeviceEvent {});
              } });
    }
    m_repositories.audioDevices.addListener(m_audioListener);
    m_audioListenerRegistered = true;
}

// The listener object stays in m_audioListener so that addListeners() can register it again; only
// the flag is cleared.
void CoreBloc::removeListeners()
{
    Base::removeListeners();
    if (m_audioListener)
        m_repositories.audioDevices.removeListener(m_audioListener);
    m_audioListenerRegistered = false;
}

// Releases repositories, timers and platform hooks before closing the base. A call on an already
// closed bloc skips the teardown and only awaits the base.
QCoro::Task<> CoreBloc::close()
{
    if (isClosed()) {
        co_await Base::close();
        co_return;
    }
    log.d(this, QStringLiteral("close"));
    // Runs detached, so closing does not wait for the call history to finish.
    runDetached(m_repositories.callHistory.dispose(), this, QStringLiteral("close: call history"));
    // These four are awaited one after another. An exception ends the group and is logged, but the
    // rest of the teardown still runs.
    try {
        co_await m_repositories.contactBook.dispose();
        co_await m_repositories.clientsOnSite.dispose();
        co_await m_repositories.user.dispose();
        co_await m_repositories.messenger.dispose();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("close: caches"), error);
    }
    m_repositories.events.destroy();
    m_dndTimer->stop();
    // The expiry time is cleared together with its timer, so neither is left without the other.
    m_dndUntil.reset();
    m_projectStatusTimer->stop();
    m_cloudUploadTimer->stop();
    m_repositories.taskbar.clearNotification();
    if (m_repositories.media)
        m_repositories.media->dispose();
    if (m_platform.setCrashReportUser)
        m_platform.setCrashReportUser(Json());
    m_coreEvents->close();
    // Stops the refresher only if _checkAppPermissionsCoreEvent started it; clearing the flag
    // keeps it from being stopped twice.
    if (m_turnStarted && m_platform.stopTurnRefresher) {
        m_platform.stopTurnRefresher();
        m_turnStarted = false;
    }
    if (m_platform.hotkeys)
        runDetached(m_platform.hotkeys->unregisterAll(), this, QStringLiteral("close: hotkeys"));
    co_await Base::close();
}

// ---- Navigation, window and small handlers ---------------------------------

QCoro::Task<> CoreBloc::_coreNavigatePage(NavigatePageCoreEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreNavigatePage: %1").arg(event.index));
    const char *key = navigationTitleKey(event.index);
    // An index without a title, such as 5, is logged and emits nothing, so the page title and
    // index stay a matching pair.
    if (!key) {
        log.e(this, QStringLiteral("_coreNavigatePage"), QStringLiteral("no navigation item %1").arg(event.index));
        co_return;
    }
    CoreState next = state();
    next.navigationIndex = event.index;
    next.pageTitle = translate(key);
    emitter(next);
}

QCoro::Task<> CoreBloc::_coreChangeCurrentPage(CoreChangeCurrentPageEvent event, Emitter emitter)
{
    CoreState next = state();
    next.currentPageName = event.pageName;
    emitter(next);
    // Nothing is awaited here, so this co_return is what makes the function a coroutine; without
    // it the body would be a plain function with no Task to return.
    co_return;
}

QCoro::Task<> CoreBloc::_coreSetCurrentCallViewRouteEvent(CoreSetCurrentCallViewRouteEvent event, Emitter emitter)
{
    CoreState next = state();
    next.callViewRoute = event.route;
    emitter(next);
    co_return;
}

// Turns a route change into events. The page name is passed on as it came, even when empty, while
// the call view route is sent only when the last route is the call view. Leaving that view
// therefore doesn't reset callViewRoute from here.
void CoreBloc::onNavigationHistoryChanged(const std::optional<QString> &lastRouteName)
{
    if (isClosed())
        return;
    add(CoreChangeCurrentPageEvent { lastRouteName });
    if (lastRouteName && *lastRouteName == callViewRouteName())
        add(CoreSetCurrentCallViewRouteEvent { *lastRouteName });
}

QCoro::Task<> CoreBloc::_applyAppSettingsHandler(ApplyAppSettingsEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_applyAppSettingsHandler"));
    try {
        const ApplicationSettings application = m_repositories.settings.getSettings().applicationSettings;
        if (m_platform.setupWindowSize)
            m_platform.setupWindowSize(application);
        // The new state is emitted last, so if reading the settings or sizing the window throws,
        // the language stays as it was.
        CoreState next = state();
        next.lang = application.lang;
        emitter(next);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_applyAppSettingsHandler"), error);
    }
    co_return;
}

QCoro::Task<> CoreBloc::_coreSetSpeakerAudioDeviceEvent(CoreSetSpeakerAudioDeviceEvent event, Emitter)
{
    log.d(this, QStringLiteral("_coreSetSpeakerAudioDeviceEvent: speaker:%1").arg(event.speaker ? "true" : "false"));
    co_return;
}

QCoro::Task<> CoreBloc::_coreRequestNotificationsSettingsEvent(CoreRequestNotificationsSettingsEvent, Emitter)
{
    log.d(this, QStringLiteral("_coreRequestNotificationsSettingsEvent"));
    co_return;
}

QCoro::Task<> CoreBloc::_coreRequestUseFullScreenEvent(CoreRequestUseFullScreenEvent, Emitter)
{
    log.d(this, QStringLiteral("_coreRequestUseFullScreenEvent"));
    if (m_platform.requestUseFullScreen)
        m_platform.requestUseFullScreen();
    co_return;
}

QCoro::Task<> CoreBloc::_checkAppPermissionsCoreEvent(CheckAppPermissionsCoreEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_checkAppPermissionsCoreEvent"));
    try {
        if (m_platform.initNotifications)
            co_await m_platform.initNotifications();
        // The bloc may have closed while notifications were being set up, so this is checked again
        // after the await. Settings and user are read only afterwards, which gives their current
        // values.
        if (emitter.isDone())
            co_return;
        const Settings settings = m_repositories.settings.getSettings();
        const std::optional<User> user = m_repositories.user.getUser();
        if (settings.voIPSettings.useTurn && user && user->turnTtl && m_platform.startTurnRefresher && !m_turnStarted) {
            // Set before the await, so a second permissions event arriving while the refresher
            // starts doesn't start another, and close() already knows to stop it.
            m_turnStarted = true;
            co_await m_platform.startTurnRefresher();
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_checkAppPermissionsCoreEvent"), error);
    }
}

} // namespace telvana
