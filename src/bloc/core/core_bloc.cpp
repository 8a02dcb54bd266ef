#include "bloc/core/core_bloc.h"

#include "models/crm_call_data.h"
#include "repositories/audio_device_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_vyd_enabled_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/inside_info_repository.h"
#include "repositories/media_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/notification_taskbar_repository.h"
#include "repositories/repository_registry.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/hotkeys/hotkey_service.h"
#include "services/localization.h"

#include <algorithm>

namespace telvana {

namespace {

bool isCustom(const AppStatus &status)
{
    return status.id >= 4;
}

bool isDndOrCustom(const AppStatus &status)
{
    return status.id == DndStatus().id || isCustom(status);
}

std::optional<qint64> customStatusId(const AppStatus &status)
{
    if (isCustom(status))
        return status.id;
    return std::nullopt;
}

QString describe(const AppStatus &status)
{
    return QStringLiteral("%1(%2)").arg(status.name).arg(status.id);
}

QString labelsOf(const QList<AudioDevice> &devices)
{
    QStringList labels;
    for (const AudioDevice &d : devices)
        labels << d.label;
    return labels.join(QStringLiteral(", "));
}

bool sameDevices(const QList<AudioDevice> &a, const QList<AudioDevice> &b)
{
    if (a.size() != b.size())
        return false;
    return std::all_of(a.begin(), a.end(), [&b](const AudioDevice &d) { return b.contains(d); });
}

// The device a change notice leaves in use: the selected one while it is still
// listed, else the default; a device that appeared (one plugged in, also one
// swapped for another) is taken in preference, unless the list only shrank.
std::optional<AudioDevice> deviceInUse(const QList<AudioDevice> &now, const QList<AudioDevice> &before,
                                       const std::optional<AudioDevice> &selected,
                                       const std::optional<AudioDevice> &fallback)
{
    std::optional<AudioDevice> inUse = (selected && now.contains(*selected)) ? selected : fallback;
    if (now.size() >= before.size()) {
        for (const AudioDevice &d : now) {
            if (!before.contains(d))
                return d;
        }
    }
    return inUse;
}

// Runs a repository call nobody waits for, logging its failure.
template <class T>
QCoro::Task<> detached(QCoro::Task<T> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        log.e(LogTag("CoreBloc"), what, error);
    }
}

} // namespace

CoreRepositories CoreRepositories::from(RepositoryRegistry &registry)
{
    return CoreRepositories{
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

const char *CoreBloc::navigationTitleKey(int index)
{
    static const char *const titles[] = {"Messengers", "Call History", "Dialer", "Clients on site", "Contact book"};
    if (index < 0 || index > 4)
        return nullptr;
    return titles[index];
}

CoreState CoreBloc::initialState(const CoreRepositories &repositories, const QDateTime &now)
{
    const std::optional<User> user = repositories.user.getUser();
    const Settings settings = repositories.settings.getSettings();
    CoreState state;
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

CoreBloc::CoreBloc(CoreRepositories repositories, CoreLinks links, CorePlatform platform, LifecycleListenerRegistry &lifecycle,
                   InternetListenerRegistry &internet)
    : Base(initialState(repositories, platform.clock ? platform.clock->now() : QDateTime::currentDateTime()), lifecycle, internet, repositories.events)
    , m_repositories(repositories)
    , m_links(links)
    , m_platform(std::move(platform))
    , m_coreEvents(std::make_unique<CoreEventStream>())
{
    if (!m_platform.clock)
        m_platform.clock = std::make_shared<SystemCoreClock>();
    const std::optional<User> user = m_repositories.user.getUser();
    if (user && m_platform.setCrashReportUser) {
        m_platform.setCrashReportUser(Json{{"id", QString::number(user->id).toStdString()},
                                           {"username", user->username.toStdString()},
                                           {"data", Json{{"sip", user->qorSip.toStdString()}}}});
    }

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
        std::weak_ptr<bool> alive = m_alive;
        m_sleepHelper = m_platform.makeSleepHelper(
            [this, alive] {
                if (alive.expired())
                    return;
                if (!m_links.voip.isClosed())
                    m_links.voip.reconnect();
                runEvents();
            },
            [this, alive] {
                if (alive.expired() || isClosed())
                    return;
                add(CloseAppEvent{});
            });
    }

    add(CoreInitAudioDeviceEvent{});
    add(CoreCheckInternetConnectionEvent{});
    add(CheckAppPermissionsCoreEvent{});
}

CoreBloc::~CoreBloc()
{
    *m_alive = false;
    m_alive.reset();
    if (m_audioListenerRegistered && m_audioListener)
        m_repositories.audioDevices.removeListener(m_audioListener);
}

void CoreBloc::addListeners()
{
    Base::addListeners();
    if (!m_audioListener) {
        std::weak_ptr<bool> alive = m_alive;
        m_audioListener = std::make_shared<AudioDevicesChangeListener>(AudioDevicesChangeListener{[this, alive](const QString &) {
            if (alive.expired() || isClosed())
                return;
            add(CoreChangeAudioDeviceEvent{});
        }});
    }
    m_repositories.audioDevices.addListener(m_audioListener);
    m_audioListenerRegistered = true;
}

void CoreBloc::removeListeners()
{
    Base::removeListeners();
    if (m_audioListener)
        m_repositories.audioDevices.removeListener(m_audioListener);
    m_audioListenerRegistered = false;
}

QCoro::Task<> CoreBloc::close()
{
    if (isClosed()) {
        co_await Base::close();
        co_return;
    }
    log.d(this, QStringLiteral("close"));
    detached(m_repositories.callHistory.dispose(), QStringLiteral("close: call history"));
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
    m_dndUntil.reset();
    m_projectStatusTimer->stop();
    m_cloudUploadTimer->stop();
    m_repositories.taskbar.clearNotification();
    if (m_repositories.media)
        m_repositories.media->dispose();
    if (m_platform.setCrashReportUser)
        m_platform.setCrashReportUser(Json());
    m_coreEvents->close();
    if (m_turnStarted && m_platform.stopTurnRefresher) {
        m_platform.stopTurnRefresher();
        m_turnStarted = false;
    }
    if (m_platform.hotkeys)
        detached(m_platform.hotkeys->unregisterAll(), QStringLiteral("close: hotkeys"));
    co_await Base::close();
}

// ---- Navigation, window and small handlers ---------------------------------

QCoro::Task<> CoreBloc::_coreNavigatePage(NavigatePageCoreEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreNavigatePage: %1").arg(event.index));
    const char *key = navigationTitleKey(event.index);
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
    co_return;
}

QCoro::Task<> CoreBloc::_coreSetCurrentCallViewRouteEvent(CoreSetCurrentCallViewRouteEvent event, Emitter emitter)
{
    CoreState next = state();
    next.callViewRoute = event.route;
    emitter(next);
    co_return;
}

void CoreBloc::onNavigationHistoryChanged(const std::optional<QString> &lastRouteName)
{
    if (isClosed())
        return;
    add(CoreChangeCurrentPageEvent{lastRouteName});
    if (lastRouteName && *lastRouteName == callViewRouteName())
        add(CoreSetCurrentCallViewRouteEvent{*lastRouteName});
}

QCoro::Task<> CoreBloc::_applyAppSettingsHandler(ApplyAppSettingsEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_applyAppSettingsHandler"));
    try {
        const ApplicationSettings application = m_repositories.settings.getSettings().applicationSettings;
        if (m_platform.setupWindowSize)
            m_platform.setupWindowSize(application);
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
        if (emitter.isDone())
            co_return;
        const Settings settings = m_repositories.settings.getSettings();
        const std::optional<User> user = m_repositories.user.getUser();
        if (settings.voIPSettings.useTurn && user && user->turnTtl && m_platform.startTurnRefresher && !m_turnStarted) {
            m_turnStarted = true;
            co_await m_platform.startTurnRefresher();
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_checkAppPermissionsCoreEvent"), error);
    }
}

// ---- Window close, hotkeys and cloud settings ------------------------------

void CoreBloc::onWindowClose()
{
    log.d(this, QStringLiteral("onWindowClose"));
    if (!isClosed())
        add(CloseAppEvent{});
}

void CoreBloc::onWindowResized()
{
    log.d(this, QStringLiteral("onWindowResized"));
    if (!isClosed() && m_platform.windowSize) {
        if (const std::optional<QSize> size = m_platform.windowSize()) {
            m_links.applicationSettings.updateAppSize(size->width(), size->height());
            add(CoreScreenSizeChangedEvent{*size});
        }
    }
    std::weak_ptr<bool> alive = m_alive;
    m_cloudUploadTimer->start(cloudUploadDelayMs, [this, alive] {
        if (alive.expired() || isClosed())
            return;
        add(CoreSaveSettingsToCloudEvent{false});
    });
}

QCoro::Task<> CoreBloc::_closeAppHandler(CloseAppEvent, Emitter emitter)
{
    CoreState next = state();
    next.closeWindows = true;
    emitter(next);
    co_return;
}

QCoro::Task<> CoreBloc::_cancelCloseAppHandler(CancelCloseAppEvent, Emitter emitter)
{
    CoreState next = state();
    next.closeWindows = false;
    emitter(next);
    co_return;
}

QCoro::Task<> CoreBloc::_confirmCloseWindowAppHandler(ConfirmCloseAppEvent, Emitter emitter)
{
    CoreState next = state();
    next.confirmedCloseWindows = true;
    emitter(next);
    co_return;
}

QCoro::Task<> CoreBloc::_coreScreenSizeChangedEventEvent(CoreScreenSizeChangedEvent event, Emitter emitter)
{
    CoreState next = state();
    next.screenSize = event.size;
    emitter(next);
    co_return;
}

QCoro::Task<> CoreBloc::_coreSaveSettingsToCloud(CoreSaveSettingsToCloudEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreSaveSettingsToCloud"));
    std::optional<bool> answer;
    try {
        answer = co_await m_repositories.settings.saveSettingsToCloud();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_coreSaveSettingsToCloud"), error);
    }
    if (!answer) {
        log.e(this, QStringLiteral("_coreSaveSettingsToCloud"), QStringLiteral("the settings were not uploaded"));
        emitter.presentation(CorePresentationSaveSettingsToCloud{false});
        co_return;
    }
    if (event.showSuccessMessage)
        emitter.presentation(CorePresentationSaveSettingsToCloud{true});
}

QCoro::Task<> CoreBloc::initHotkeys()
{
    std::weak_ptr<bool> alive = m_alive;
    HotkeyService *hotkeys = m_platform.hotkeys;
    try {
        co_await hotkeys->ensureInitialized();
    } catch (const std::exception &error) {
        log.e(LogTag("CoreBloc"), QStringLiteral("initHotkeys"), error);
        co_return;
    }
    if (alive.expired() || isClosed())
        co_return;
    _registerCallHotkeys();
}

void CoreBloc::_registerCallHotkeys()
{
    log.d(this, QStringLiteral("_registerCallHotkeys"));
    std::weak_ptr<bool> alive = m_alive;
    HotkeyService::Action pickup = [this, alive] {
        if (!alive.expired())
            _handleCallPickupHotkey();
    };
    HotkeyService::Action declineEnd = [this, alive] {
        if (!alive.expired())
            _handleCallDeclineEndHotkey();
    };
    detached(m_platform.hotkeys->registerCallPickupHotkey(std::move(pickup)), QStringLiteral("_registerCallHotkeys"));
    detached(m_platform.hotkeys->registerCallDeclineEndHotkey(std::move(declineEnd)), QStringLiteral("_registerCallHotkeys"));
    m_hotkeysRegistered = true;
}

void CoreBloc::_handleCallPickupHotkey()
{
    log.d(this, QStringLiteral("_handleCallPickupHotkey"));
    if (m_links.voip.isClosed()) {
        log.w(this, QStringLiteral("_handleCallPickupHotkey: VoIPBloc is closed"));
        return;
    }
    const QList<CoreVoIPLink::Call> calls = m_links.voip.callingCalls();
    if (calls.isEmpty()) {
        log.d(this, QStringLiteral("_handleCallPickupHotkey: no incoming calls"));
        return;
    }
    for (const CoreVoIPLink::Call &call : calls) {
        if (call.type == ExtendedCallTypes::incoming && isHotkeyLiveStatus(call.status)) {
            log.d(this, QStringLiteral("_handleCallPickupHotkey: accepting call ") + call.id);
            m_links.voip.acceptCall(call.id);
            add(_CoreHotkeyActionEvent{translate("Call answered")});
            return;
        }
    }
    log.d(this, QStringLiteral("_handleCallPickupHotkey: no active incoming call found in callingCalls"));
}

void CoreBloc::_handleCallDeclineEndHotkey()
{
    log.d(this, QStringLiteral("_handleCallDeclineEndHotkey"));
    if (m_links.voip.isClosed()) {
        log.w(this, QStringLiteral("_handleCallDeclineEndHotkey: VoIPBloc is closed"));
        return;
    }
    const QList<CoreVoIPLink::Call> calls = m_links.voip.callingCalls();
    for (const CoreVoIPLink::Call &call : calls) {
        if (call.type == ExtendedCallTypes::incoming && isHotkeyLiveStatus(call.status)) {
            log.d(this, QStringLiteral("_handleCallDeclineEndHotkey: declining call ") + call.id);
            m_links.voip.declineCall(call.id);
            add(_CoreHotkeyActionEvent{translate("Call ended")});
            return;
        }
    }
    const std::optional<CoreVoIPLink::Call> active = m_links.voip.activeCall();
    if (active && isHotkeyLiveStatus(active->status)) {
        log.d(this, QStringLiteral("_handleCallDeclineEndHotkey: ending call ") + active->id);
        m_links.voip.endCall(active->id);
        add(_CoreHotkeyActionEvent{translate("Call ended")});
        return;
    }
    log.d(this, QStringLiteral("_handleCallDeclineEndHotkey: no incoming or active calls"));
}

QCoro::Task<> CoreBloc::_coreHotkeyActionEvent(_CoreHotkeyActionEvent event, Emitter emitter)
{
    emitter.presentation(CorePresentationHotkeyAction{event.message});
    co_return;
}

// ---- Presence and do-not-disturb -------------------------------------------

QCoro::Task<> CoreBloc::_userSetAppStatusCoreEvent(UserSetAppStatusCoreEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_userSetAppStatusCoreEvent:status: ") + describe(event.status));
    std::optional<User> user = m_repositories.user.getUser();
    if (!user)
        co_return;
    user->appStatus = event.status;
    std::optional<QDateTime> until;
    if (event.status.dndTimerValue)
        until = dndTimerUntil(*event.status.dndTimerValue, m_platform.clock->now());
    user->dndUntil = until;
    _setDndTimer(until);
    m_repositories.user.setUser(*user);
    const bool accepted = co_await m_repositories.user.sendVydSipStatus(customStatusId(event.status));
    if (emitter.isDone())
        co_return;
    if (accepted || !isCustom(event.status)) {
        if (!(isDndOrCustom(state().appStatus) && isDndOrCustom(event.status)))
            emitter.presentation(CorePresentationStatusChanged{event.status});
        CoreState next = state();
        next.appStatus = event.status;
        emitter(next);
        co_return;
    }
    add(_CoreCustomStatusErrorEvent{});
}

void CoreBloc::_setDndTimer(std::optional<QDateTime> until)
{
    log.d(this, QStringLiteral("_setDndTimer"));
    m_dndTimer->stop();
    m_dndUntil = until;
    armDndTimer();
}

// The expiry is a wall-clock time: the timer runs in short steps and each step
// compares it with the clock again, so that a clock set forward or back while
// the timer runs neither delays the expiry nor fires it twice.
void CoreBloc::armDndTimer()
{
    if (!m_dndUntil)
        return;
    const qint64 remaining = m_platform.clock->now().msecsTo(*m_dndUntil);
    if (remaining <= 0) {
        onDndTimer();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_dndTimer->start(static_cast<int>(std::min(remaining, dndRecheckMs)), [this, alive] {
        if (!alive.expired())
            onDndTimer();
    });
}

void CoreBloc::onDndTimer()
{
    if (isClosed() || !m_dndUntil)
        return;
    if (m_platform.clock->now() < *m_dndUntil) {
        armDndTimer();
        return;
    }
    m_dndUntil.reset();
    m_dndTimer->stop();
    showNotification(translate("You are back to online status now"), translate("Dear Manager"), true);
    add(UserSetAppStatusCoreEvent{OnlineStatus()});
}

void CoreBloc::restoreDndExpiry()
{
    const std::optional<User> user = m_repositories.user.getUser();
    if (!user)
        return;
    const AppStatus &status = user->appStatus;
    const bool timed = isCustom(status) || status.id == Dnd1dStatus().id || status.id == Dnd1hStatus().id;
    if (!timed)
        return;
    if (user->dndUntil) {
        log.d(this, QStringLiteral("restoreDndExpiry: until ") + user->dndUntil->toString(Qt::ISODate));
        _setDndTimer(user->dndUntil);
    } else if (status.dndTimerValue) {
        _setDndTimer(dndTimerUntil(*status.dndTimerValue, m_platform.clock->now()));
    } else {
        add(UserSetAppStatusCoreEvent{DndStatus()});
    }
}

QCoro::Task<> CoreBloc::_coreCustomStatusErrorEvent(_CoreCustomStatusErrorEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreCustomStatusErrorEvent"));
    emitter.presentation(CorePresentationCustomStatusError{});
    CoreState next = state();
    next.appStatus = DndStatus();
    emitter(next);
    co_return;
}

QCoro::Task<> CoreBloc::_coreGetStatusesEvent(CoreGetStatusesEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreGetStatusesEvent"));
    if (!m_repositories.user.getUser())
        co_return;
    QList<CustomStatus> list;
    try {
        if (event.customStatuses) {
            list = *event.customStatuses;
        } else {
            std::weak_ptr<bool> alive = m_alive;
            std::function<void(const QList<CustomStatus> &)> onDeferred = [this, alive](const QList<CustomStatus> &fresh) {
                if (alive.expired() || isClosed())
                    return;
                add(CoreGetStatusesEvent{fresh});
            };
            list = co_await m_repositories.user.getCustomStatusesCached(std::move(onDeferred));
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_coreGetStatusesEvent"), error);
        CoreState next = state();
        next.customStatuses = QList<CustomStatus>();
        next.filteredCustomStatuses = QList<CustomStatus>();
        emitter(next);
        co_return;
    }
    if (emitter.isDone())
        co_return;
    std::optional<User> user = m_repositories.user.getUser();
    if (user && isCustom(user->appStatus)) {
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&user](const CustomStatus &s) { return s.id == user->appStatus.id; });
        AppStatus status;
        if (found != list.end() && !found->name.isEmpty()) {
            status = user->appStatus;
            status.name = found->name;
        } else {
            log.d(this, QStringLiteral("_coreGetStatusesEvent: customStatusName is null, set DndStatus"));
            status = DndStatus();
            emitter.presentation(CorePresentationCustomStatusError{});
        }
        user->appStatus = status;
        m_repositories.user.setUser(*user);
        CoreState next = state();
        next.appStatus = status;
        emitter(next);
    }
    CoreState next = state();
    next.customStatuses = list;
    next.filteredCustomStatuses = QList<CustomStatus>(list);
    emitter(next);
}

QCoro::Task<> CoreBloc::_coreFilterCustomStatusesEvent(CoreFilterCustomStatusesEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreFilterCustomStatusesEvent: ") + event.query);
    const QList<CustomStatus> all = state().customStatuses.value_or(QList<CustomStatus>());
    QList<CustomStatus> filtered;
    if (event.query.isEmpty()) {
        filtered = all;
    } else {
        const QString query = event.query.toLower();
        for (const CustomStatus &s : all) {
            if (s.name.toLower().contains(query))
                filtered << s;
        }
    }
    CoreState next = state();
    next.filteredCustomStatuses = filtered;
    emitter(next);
    co_return;
}

QCoro::Task<> CoreBloc::_coreResendStatusEvent(_CoreResendStatusEvent, Emitter emitter)
{
    const AppStatus status = state().appStatus;
    const bool accepted = co_await m_repositories.user.sendVydSipStatus(customStatusId(status));
    if (emitter.isDone())
        co_return;
    if (!accepted && isCustom(state().appStatus))
        add(_CoreCustomStatusErrorEvent{});
}

// ---- Connectivity, version and project status ------------------------------

void CoreBloc::onResumedLifecycle()
{
    Base::onResumedLifecycle();
}

void CoreBloc::onInternetOnline()
{
    Base::onInternetOnline();
    if (isClosed())
        return;
    add(_CoreResendStatusEvent{});
    add(InternetAvailableEvent{});
}

void CoreBloc::onInternetOffline()
{
    Base::onInternetOffline();
    if (isClosed())
        return;
    add(InternetNotAvailableEvent{});
}

QCoro::Task<> CoreBloc::_coreCheckInternetConnectionEvent(CoreCheckInternetConnectionEvent, Emitter emitter)
{
    bool online = false;
    if (m_platform.isOnline)
        online = co_await m_platform.isOnline();
    if (emitter.isDone())
        co_return;
    if (online)
        add(InternetAvailableEvent{});
    else
        add(InternetNotAvailableEvent{});
}

void CoreBloc::runEvents()
{
    detached(m_repositories.events.connect(), QStringLiteral("_runEvents"));
}

QCoro::Task<> CoreBloc::_internetConnected(InternetAvailableEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_internetConnected"));
    CoreState next = state();
    next.isInternetAvailable = true;
    emitter(next);
    runEvents();
    add(DialogsWSSCoreEvent{});
    add(CheckVersionEvent{});
    add(CheckProjectStatusEvent{});
    add(SetQORCallStatisticRedisEvent{});
    detached(m_repositories.callHistory.getCachedMyCallsList(), QStringLiteral("_internetConnected: my calls"));
    detached(m_repositories.callHistory.getCachedMissedCallsList(), QStringLiteral("_internetConnected: missed calls"));
    detached(m_repositories.contactBook.getCachedContactBookData(), QStringLiteral("_internetConnected: contact book"));
    detached(m_repositories.clientsOnSite.getCachedClientsOnSite(), QStringLiteral("_internetConnected: clients on site"));
    detached(m_repositories.user.getCustomStatusesCached(), QStringLiteral("_internetConnected: custom statuses"));
    m_links.powerDialer.load();
    co_return;
}

QCoro::Task<> CoreBloc::_internetNotConnected(InternetNotAvailableEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_internetNotConnected"));
    m_repositories.events.dispose();
    CoreState next = state();
    next.isInternetAvailable = false;
    emitter(next);
    co_return;
}

void CoreBloc::armVersionTimer()
{
    std::weak_ptr<bool> alive = m_alive;
    m_versionTimer->start(versionCheckIntervalMs, [this, alive] {
        if (alive.expired())
            return;
        if (!isClosed())
            add(CheckVersionEvent{});
        armVersionTimer();
    });
}

QCoro::Task<> CoreBloc::_checkVersionHandler(CheckVersionEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_checkVersionHandler"));
    co_await m_platform.clock->wait(std::chrono::milliseconds(versionCheckDelayMs));
    if (emitter.isDone())
        co_return;
    QString answer;
    try {
        answer = co_await m_repositories.version.checkVersion();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_checkVersionHandler"), error);
        co_return;
    }
    if (emitter.isDone() || answer == QLatin1String("none"))
        co_return;
    log.d(this, QStringLiteral("checking if a newer QOR version is available"));
    NewVersionSeverity severity = NewVersionSeverity::critical;
    if (const std::optional<NewVersionSeverity> named = newVersionSeverityFromName(answer))
        severity = *named;
    else
        log.e(this, QStringLiteral("_checkVersionHandler"), QStringLiteral("unknown severity \"%1\": taken as critical").arg(answer));
    add(NewerVersionIsAvailableEvent{severity});
}

QCoro::Task<> CoreBloc::_showVersionNotification(NewerVersionIsAvailableEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_showVersionNotification"));
    if (event.severity != NewVersionSeverity::none) {
        showNotification(translate("There is a newer version available for downloading"), translate("Newer version is available"),
                         true);
        if (event.severity == NewVersionSeverity::block)
            add(UserSetAppStatusCoreEvent{DndStatus()});
    }
    CoreState next = state();
    next.newVersionSeverity = event.severity;
    next.lastCheckVersionTime = m_platform.clock->now();
    emitter(next);
    co_return;
}

void CoreBloc::armProjectStatusTimer(int milliseconds)
{
    std::weak_ptr<bool> alive = m_alive;
    m_projectStatusTimer->start(milliseconds, [this, alive] {
        if (alive.expired() || isClosed())
            return;
        add(CheckProjectStatusEvent{});
        add(SetQORCallStatisticRedisEvent{});
    });
}

QCoro::Task<> CoreBloc::_checkProjectStatusEvent(CheckProjectStatusEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_checkProjectStatusEvent"));
    bool active = false;
    try {
        active = co_await m_repositories.projectStatus.getProjectStatusAndIsVydEnabled();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_checkProjectStatusEvent"), error);
        co_return;
    }
    log.d(this, QStringLiteral("_checkProjectStatusEvent:checkResult: %1").arg(active ? "true" : "false"));
    if (emitter.isDone())
        co_return;
    if (active) {
        std::optional<User> user = m_repositories.user.getUser();
        if (!user) {
            log.e(this, QStringLiteral("_checkProjectStatusEvent"), QStringLiteral("no stored user"));
            co_return;
        }
        const QDateTime next = m_platform.clock->now().addSecs(projectStatusIntervalMs / 1000);
        user->projectStatusTime = next;
        m_repositories.user.setUser(*user);
        armProjectStatusTimer(projectStatusIntervalMs);
        log.d(this, QStringLiteral("_checkProjectStatusEvent new projectStatusTime: ") + next.toString(Qt::ISODate));
        co_return;
    }
    log.d(this, QStringLiteral("_checkProjectStatusEvent logout"));
    if (m_signingOut)
        co_return;
    m_signingOut = true;
    // Live calls end before the sign-out, so that none is dropped silently
    // by the route going away; the wait is bounded.
    if (!m_links.voip.isClosed() && m_links.voip.hasLiveCalls()) {
        m_links.voip.endAllCalls();
        for (int i = 0; i < 50 && !m_links.voip.isClosed() && m_links.voip.hasLiveCalls(); ++i)
            co_await m_platform.clock->wait(std::chrono::milliseconds(100));
        if (m_links.voip.hasLiveCalls())
            log.w(this, QStringLiteral("_checkProjectStatusEvent: calls still live, signing out all the same"));
    }
    try {
        co_await m_repositories.authentication.logout(false, true);
    } catch (const std::exception &error) {
        m_signingOut = false;
        log.e(this, QStringLiteral("_checkProjectStatusEvent logout"), error);
    }
}

QCoro::Task<> CoreBloc::_setQORCallStatisticRedisEvent(SetQORCallStatisticRedisEvent, Emitter)
{
    log.d(this, QStringLiteral("SetQORCallStatisticRedisEvent"));
    try {
        const bool answer = co_await m_repositories.callStatistic.setQORCallStatisticRedis();
        log.d(this, QStringLiteral("SetQORCallStatisticRedisEvent: %1").arg(answer ? "true" : "false"));
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("SetQORCallStatisticRedisEvent"), error);
    }
}

// ---- Server events, badges and notifications -------------------------------

void CoreBloc::showNotification(const QString &body, const QString &title, bool sound)
{
    if (m_platform.notify)
        m_platform.notify(body, title, sound);
}

QCoro::Task<CoreBloc::DialogCounts> CoreBloc::_getUpdatedDialogs()
{
    try {
        // Both requests run at once.
        QCoro::Task<qint64> withoutManager = m_repositories.messenger.getDialogsWithoutManager();
        QCoro::Task<QList<MessengerDialog>> opened = m_repositories.messenger.getOpenedDialogsByManager();
        DialogCounts counts;
        counts.dialogsWithoutManager = co_await std::move(withoutManager);
        counts.openedDialogs = co_await std::move(opened);
        co_return counts;
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_getUpdatedDialogs"), error);
        throw std::runtime_error(error.what());
    }
}

int CoreBloc::_getDialogsCount(const DialogCounts &counts)
{
    const auto fromClient = std::count_if(counts.openedDialogs.begin(), counts.openedDialogs.end(), [](const MessengerDialog &d) {
        return d.direction == MessengerDialogChatMessageDirection::fromClient;
    });
    return static_cast<int>(counts.dialogsWithoutManager + fromClient);
}

// Counts are applied in the order their fetches started: a fetch that
// finishes after a later one would otherwise set a stale badge.
void CoreBloc::applyBadge(int count, quint64 ticket, const Emitter &emitter)
{
    if (emitter.isDone())
        return;
    if (ticket < m_appliedBadgeTicket) {
        log.d(this, QStringLiteral("_dialogsWSSCoreEvent: count %1 dropped: a later count is shown").arg(count));
        return;
    }
    m_appliedBadgeTicket = ticket;
    if (count <= 0) {
        m_repositories.taskbar.clearNotification();
        emitter(state().removeNavigationMenuNotifyIndex());
    } else {
        m_repositories.taskbar.setNotificationNumber(count);
        emitter(state().addNavigationMenuNotifyIndex(count));
    }
}

QCoro::Task<> CoreBloc::_dialogsWSSCoreEvent(DialogsWSSCoreEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_dialogsWSSCoreEvent"));
    const quint64 ticket = ++m_nextBadgeTicket;
    if (event.count) {
        applyBadge(*event.count, ticket, emitter);
        co_return;
    }
    const std::optional<User> user = m_repositories.user.getUser();
    if (!user || !user->vrokId)
        co_return;
    DialogCounts counts;
    try {
        counts = co_await _getUpdatedDialogs();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_dialogsWSSCoreEvent"), error);
        co_return;
    }
    applyBadge(_getDialogsCount(counts), ticket, emitter);
}

void CoreBloc::onNewDialogEvent()
{
    log.d(this, QStringLiteral("onNewDialogEvent"));
    add(_CoreDialogServerEvent{_CoreDialogServerEvent::Kind::newDialog, {}, false, std::nullopt});
}

void CoreBloc::onDialogTakenEvent()
{
    log.d(this, QStringLiteral("onDialogTakenEvent"));
    add(_CoreDialogServerEvent{_CoreDialogServerEvent::Kind::taken, {}, false, std::nullopt});
}

void CoreBloc::onDialogClosedEvent(const QString &dialogId, bool isAutoClosedByTimeout)
{
    log.d(this, QStringLiteral("onDialogClosedEvent: dialogId: %1, isAutoClosedByTimeout: %2")
                    .arg(dialogId, isAutoClosedByTimeout ? QStringLiteral("true") : QStringLiteral("false")));
    add(_CoreDialogServerEvent{_CoreDialogServerEvent::Kind::closed, dialogId, isAutoClosedByTimeout, std::nullopt});
}

void CoreBloc::onChatMessage(const MessengerWSSDialogChat &chat)
{
    log.d(this, QStringLiteral("onChatMessage"));
    add(_CoreDialogServerEvent{_CoreDialogServerEvent::Kind::message, chat.dialogId, false, chat});
}

QCoro::Task<> CoreBloc::_coreDialogServerEvent(_CoreDialogServerEvent event, Emitter emitter)
{
    using Kind = _CoreDialogServerEvent::Kind;
    if (event.kind == Kind::newDialog) {
        const NotificationsAndSoundsSettings n = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
        if (n.isMessengerPushNotificationEnabled)
            showNotification(translate("You have a new dialog in queue"), translate("Dear Manager"),
                             n.isMessengerSoundNotificationOnDialogueEnabled);
    }
    const quint64 ticket = ++m_nextBadgeTicket;
    DialogCounts counts;
    try {
        counts = co_await _getUpdatedDialogs();
    } catch (const std::exception &) {
        co_return; // logged by the fetch
    }
    if (emitter.isDone())
        co_return;
    applyBadge(_getDialogsCount(counts), ticket, emitter);
    switch (event.kind) {
    case Kind::newDialog:
        m_coreEvents->put(NewDialogNotificationWSSCoreEvent{counts.dialogsWithoutManager});
        break;
    case Kind::taken:
        m_coreEvents->put(DialogTakenNotificationWSSCoreEvent{counts.dialogsWithoutManager, counts.openedDialogs});
        break;
    case Kind::closed:
        if (event.isAutoClosedByTimeout)
            m_coreEvents->put(
                DialogAutoClosedNotificationWSSCoreEvent{counts.dialogsWithoutManager, counts.openedDialogs, event.dialogId});
        else
            m_coreEvents->put(DialogClosedNotificationWSSCoreEvent{counts.dialogsWithoutManager, counts.openedDialogs});
        break;
    case Kind::message: {
        const MessengerWSSDialogChat chat = event.chat.value_or(MessengerWSSDialogChat{});
        m_coreEvents->put(ChatMessageWSSCoreEvent{counts.dialogsWithoutManager, counts.openedDialogs, chat});
        const bool resumed = m_platform.isResumed ? m_platform.isResumed() : false;
        if (chat.dialogId == openedDialogId && resumed)
            co_return;
        if (chat.messages.isEmpty() || chat.messages.last().direction == MessengerDialogChatMessageDirection::fromManager)
            co_return;
        const NotificationsAndSoundsSettings n = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
        if (n.isMessengerPushNotificationEnabled)
            showNotification(translate("You have a message from ") + chat.client, translate("Dear Manager"),
                             n.isMessengerSoundNotificationOnMessageEnabled);
        break;
    }
    }
}

void CoreBloc::onDialogTransferVrok(const QString &fromManagerFio)
{
    log.d(this, QStringLiteral("onDialogTransferVrok:fromManagerFio: ") + fromManagerFio);
    const NotificationsAndSoundsSettings n = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
    if (!n.isMessengerPushNotificationEnabled)
        return;
    const QHash<QString, QString> args{{QStringLiteral("managerName"), fromManagerFio}};
    showNotification(translate(QStringLiteral("A new dialogue has been transferred to you"), args), translate("Dear Manager"),
                     n.isMessengerSoundNotificationOnDialogueEnabled);
}

void CoreBloc::onReceivedPhoneNumber(const QString &dialogId, const QString &number)
{
    log.d(this, QStringLiteral("onReceivedPhoneNumber: dialogId: %1, number: %2").arg(dialogId, number));
    const NotificationsAndSoundsSettings n = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
    if (n.isMessengerPushNotificationEnabled)
        showNotification(translate("The client has shared their contact details"), QString(),
                         n.isMessengerSoundNotificationOnMessageEnabled);
}

void CoreBloc::onReceivedClientData(const QString &dialogId, const std::optional<QString> &number)
{
    log.d(this, QStringLiteral("onReceivedClientData: dialogId: %1, number: %2").arg(dialogId, number.value_or(QStringLiteral("null"))));
    const NotificationsAndSoundsSettings n = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
    if (n.isMessengerPushNotificationEnabled)
        showNotification(translate("The client has shared their contact details"), QString(),
                         n.isMessengerSoundNotificationOnMessageEnabled);
}

void CoreBloc::onOutBoundCallEvent(const QString &to, const QString &from)
{
    log.d(this, QStringLiteral("onOutBoundCallEvent: to: %1, from: %2").arg(to, from));
    m_links.voip.deliverCallerData(to, QString(), from, QString());
}

void CoreBloc::onTransferCall(const QString &to, const QString &from, const QString &externalFrom,
                              const std::optional<QString> &clientId)
{
    log.d(this, QStringLiteral("transferCall: to: %1, from: %2, externalFrom: %3, clientId: %4")
                    .arg(to, from, externalFrom, clientId.value_or(QStringLiteral("null"))));
    m_links.voip.deliverTransferResult(from, to, externalFrom, clientId);
}

void CoreBloc::onCrmData(const QString &number, const Json &data)
{
    log.d(this, QStringLiteral("onCrmData number: %1, data: %2").arg(number, QString::fromStdString(data.dump())));
    try {
        const CRMCallData crm = CRMCallData::fromJson(data);
        if (const std::optional<QString> name = crm.getClientName()) {
            m_links.voip.deliverClientName(number, *name);
            m_links.voip.deliverCrmData(number, crm);
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("onCrmData number: ") + number, error);
    }
}

void CoreBloc::onContactsSyncedMiniCrm()
{
    log.d(this, QStringLiteral("onContactsSyncedMiniCrm"));
    add(_CoreContactsSyncedEvent{});
}

QCoro::Task<> CoreBloc::_coreContactsSyncedEvent(_CoreContactsSyncedEvent, Emitter emitter)
{
    const std::optional<CoreVoIPLink::Call> active = m_links.voip.activeCall();
    const std::optional<User> user = m_repositories.user.getUser();
    if (!active || !user || checkNumberIsSip(active->number) || active->number.size() <= 5 || user->crmIntegrationExists)
        co_return;
    CRMCallData data;
    try {
        data = co_await m_repositories.insideInfo.getCallerDataFromCRM(active->number);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("onContactsSyncedMiniCrm"), error);
        co_return;
    }
    if (emitter.isDone() || m_links.voip.isClosed())
        co_return;
    const std::optional<CoreVoIPLink::Call> now = m_links.voip.activeCall();
    if (!now) {
        log.e(this, QStringLiteral("onContactsSyncedMiniCrm"), QStringLiteral("no active call any more"));
        co_return;
    }
    m_links.voip.deliverClientName(now->number, data.getClientName().value_or(now->number));
    m_links.voip.deliverCrmData(now->number, data);
}

// ---- Audio devices ----------------------------------------------------------

QCoro::Task<> CoreBloc::_coreInitAudioDeviceEvent(CoreInitAudioDeviceEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("CoreInitAudioDeviceEvent"));
    AudioDeviceRepository &audio = m_repositories.audioDevices;
    // Read one by one, in this order (each assigned after its own wait).
    std::optional<QList<AudioDevice>> readInputs;
    readInputs = co_await audio.getInputDevices();
    std::optional<QList<AudioDevice>> readOutputs;
    readOutputs = co_await audio.getOutputDevices();
    bool usable = false;
    usable = co_await audio.checkAudioDevicesAreAvailable();
    std::optional<AudioDevice> defaultInput;
    defaultInput = co_await audio.getDefaultInputDevice();
    std::optional<AudioDevice> defaultOutput;
    defaultOutput = co_await audio.getDefaultOutputDevice();
    const QList<AudioDevice> inputs = readInputs.value_or(QList<AudioDevice>());
    const QList<AudioDevice> outputs = readOutputs.value_or(QList<AudioDevice>());
    if (emitter.isDone())
        co_return;
    log.d(this, QStringLiteral("CoreInitAudioDeviceEvent: inputs [%1], outputs [%2], usable %3")
                    .arg(labelsOf(inputs), labelsOf(outputs), usable ? QStringLiteral("true") : QStringLiteral("false")));
    CoreState next = state();
    if (!inputs.isEmpty() && !outputs.isEmpty() && usable) {
        const NotificationsAndSoundsSettings saved = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
        std::optional<AudioDevice> input = defaultInput;
        if (saved.audioInput && inputs.contains(*saved.audioInput) && saved.audioInput != defaultInput) {
            input = saved.audioInput;
            detached(audio.setInputDevice(*input), QStringLiteral("CoreInitAudioDeviceEvent"));
        }
        std::optional<AudioDevice> output = defaultOutput;
        if (saved.audioOutput && outputs.contains(*saved.audioOutput) && saved.audioOutput != defaultOutput) {
            output = saved.audioOutput;
            detached(audio.setOutputDevice(*output), QStringLiteral("CoreInitAudioDeviceEvent"));
        }
        if (input && state().selectedAudioInput && *input != *state().selectedAudioInput)
            showNotification(input->label, translate("Your microphone changed to") + QStringLiteral(": "), true);
        if (output && state().selectedAudioOutput && *output != *state().selectedAudioOutput)
            showNotification(output->label, translate("Your audio output device changed to") + QStringLiteral(": "), true);
        next.mediaDeviceAccessError = false;
        next.listAudioInputDevices = inputs;
        next.listAudioOutputDevices = outputs;
        next.selectedAudioInput = input;
        next.selectedAudioOutput = output;
        emitter(next);
        co_return;
    }
    add(UserSetAppStatusCoreEvent{DndStatus()});
    next.mediaDeviceAccessError = true;
    next.listAudioInputDevices = inputs;
    next.listAudioOutputDevices = outputs;
    next.selectedAudioInput = defaultInput;
    next.selectedAudioOutput = defaultOutput;
    emitter(next);
}

QCoro::Task<> CoreBloc::_coreChangeAudioDeviceEvent(CoreChangeAudioDeviceEvent, Emitter emitter)
{
    co_await m_platform.clock->wait(std::chrono::milliseconds(audioChangeDelayMs));
    if (emitter.isDone())
        co_return;
    log.d(this, QStringLiteral("CoreChangeAudiDeviceEvent"));
    AudioDeviceRepository &audio = m_repositories.audioDevices;
    std::optional<QList<AudioDevice>> inputs;
    inputs = co_await audio.getInputDevices();
    std::optional<QList<AudioDevice>> outputs;
    outputs = co_await audio.getOutputDevices();
    bool usable = false;
    usable = co_await audio.checkAudioDevicesAreAvailable();
    std::optional<AudioDevice> defaultInput;
    defaultInput = co_await audio.getDefaultInputDevice();
    std::optional<AudioDevice> defaultOutput;
    defaultOutput = co_await audio.getDefaultOutputDevice();
    if (emitter.isDone())
        co_return;
    if (!inputs || !outputs) {
        log.e(this, QStringLiteral("CoreChangeAudiDeviceEvent"), QStringLiteral("the device lists could not be read"));
        add(CoreSelectAudioDeviceErrorEvent{});
        co_return;
    }
    log.d(this, QStringLiteral("CoreChangeAudiDeviceEvent: inputs [%1], outputs [%2]").arg(labelsOf(*inputs), labelsOf(*outputs)));
    const CoreState current = state();
    // The capture check opens the microphone in use: when that one was pulled
    // out, the check fails although other microphones are there. The default
    // microphone is then tried before the devices count as unusable.
    if (!usable && !inputs->isEmpty() && !outputs->isEmpty() && defaultInput && current.selectedAudioInput &&
        !inputs->contains(*current.selectedAudioInput)) {
        log.d(this, QStringLiteral("CoreChangeAudiDeviceEvent: the microphone in use is gone, checking the default one"));
        co_await audio.setInputDevice(*defaultInput);
        usable = co_await audio.checkAudioDevicesAreAvailable();
        if (emitter.isDone())
            co_return;
    }
    if (!inputs->isEmpty() && !outputs->isEmpty() && usable) {
        if (!current.listAudioInputDevices || !current.listAudioOutputDevices) {
            log.e(this, QStringLiteral("CoreChangeAudiDeviceEvent"), QStringLiteral("no device lists to compare with"));
            add(CoreSelectAudioDeviceErrorEvent{});
            co_return;
        }
        const QList<AudioDevice> &beforeIn = *current.listAudioInputDevices;
        const QList<AudioDevice> &beforeOut = *current.listAudioOutputDevices;
        // Equal numbers of devices may still hide a device swapped for another:
        // the lists are compared by their members.
        if (sameDevices(*inputs, beforeIn) && sameDevices(*outputs, beforeOut))
            co_return;
        const std::optional<AudioDevice> input = deviceInUse(*inputs, beforeIn, current.selectedAudioInput, defaultInput);
        const std::optional<AudioDevice> output = deviceInUse(*outputs, beforeOut, current.selectedAudioOutput, defaultOutput);
        Settings settings = m_repositories.settings.getSettings();
        if (input) {
            detached(audio.setInputDevice(*input), QStringLiteral("CoreChangeAudiDeviceEvent"));
            settings.notificationsAndSoundsSettings.audioInput = input;
            if (current.selectedAudioInput != input)
                showNotification(input->label, translate("Your microphone changed to") + QStringLiteral(": "), true);
        }
        if (output) {
            detached(audio.setOutputDevice(*output), QStringLiteral("CoreChangeAudiDeviceEvent"));
            settings.notificationsAndSoundsSettings.audioOutput = output;
            if (current.selectedAudioOutput != output)
                showNotification(output->label, translate("Your audio output device changed to") + QStringLiteral(": "), true);
        }
        co_await m_repositories.settings.setSettings(settings);
        if (emitter.isDone())
            co_return;
        CoreState next = state();
        next.mediaDeviceAccessError = false;
        next.isAudioDevicesListChanged = true;
        next.listAudioInputDevices = *inputs;
        next.listAudioOutputDevices = *outputs;
        if (output)
            next.selectedAudioOutput = output;
        if (input)
            next.selectedAudioInput = input;
        emitter(next);
        co_return;
    }
    add(UserSetAppStatusCoreEvent{DndStatus()});
    CoreState next = state();
    next.mediaDeviceAccessError = true;
    next.listAudioInputDevices = *inputs;
    next.listAudioOutputDevices = *outputs;
    if (defaultInput)
        next.selectedAudioInput = defaultInput;
    if (defaultOutput)
        next.selectedAudioOutput = defaultOutput;
    emitter(next);
}

QCoro::Task<> CoreBloc::_coreUpdateAudioInputEvent(CoreUpdateAudioInputEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreUpdateAudioInputEvent: ") + event.device.label);
    try {
        co_await m_repositories.audioDevices.setInputDevice(event.device);
        Settings settings = m_repositories.settings.getSettings();
        settings.notificationsAndSoundsSettings.audioInput = event.device;
        co_await m_repositories.settings.setSettings(settings);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_coreUpdateAudioInputEvent"), error);
        add(CoreSelectAudioDeviceErrorEvent{});
        co_return;
    }
    CoreState next = state();
    next.selectedAudioInput = event.device;
    emitter(next);
}

QCoro::Task<> CoreBloc::_coreUpdateAudioOutputEvent(CoreUpdateAudioOutputEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreUpdateAudioOutputEvent: ") + event.device.label);
    try {
        co_await m_repositories.audioDevices.setOutputDevice(event.device);
        Settings settings = m_repositories.settings.getSettings();
        settings.notificationsAndSoundsSettings.audioOutput = event.device;
        co_await m_repositories.settings.setSettings(settings);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_coreUpdateAudioOutputEvent"), error);
        add(CoreSelectAudioDeviceErrorEvent{});
        co_return;
    }
    CoreState next = state();
    next.selectedAudioOutput = event.device;
    emitter(next);
}

QCoro::Task<> CoreBloc::_coreSelectAudioDeviceErrorEvent(CoreSelectAudioDeviceErrorEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreSelectAudioDeviceErrorEvent"));
    emitter.presentation(CorePresentationSelectAudioDeviceError{});
    co_return;
}

QCoro::Task<> CoreBloc::_coreCheckAudioDevicesAreAvailable(CoreCheckAudioDevicesAreAvailable, Emitter emitter)
{
    const bool usable = co_await m_repositories.audioDevices.checkAudioDevicesAreAvailable();
    CoreState next = state();
    next.mediaDeviceAccessError = !usable;
    emitter(next);
}

} // namespace telvana
