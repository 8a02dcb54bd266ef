#pragma once

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/abstract_events_bloc.h"
#include "bloc/core/core_event.h"
#include "bloc/core/core_event_stream.h"
#include "bloc/core/core_links.h"
#include "bloc/core/core_platform.h"
#include "bloc/core/core_presentation_event.h"
#include "bloc/core/core_state.h"
#include "data_providers/audio_device_data_provider.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace telvana
{

class AudioDeviceRepository;
class AuthenticationRepository;
class CallHistoryRepository;
class CallStatisticRepository;
class CheckProjectStatusAndIsVydEnabledRepository;
class ClientsOnSiteRepository;
class ContactBookRepository;
class EventsRepository;
class InsideInfoRepository;
class MediaRepository;
class MessengerAPIRepository;
class NotificationTaskbarRepository;
class RegistryRepository;
class RepositoryRegistry;
class SettingsRepository;
class TelephonyDataStoreRepository;
class UserRepository;
class VersionRepository;

// The repositories the core state object is given.
struct CoreRepositories {
    UserRepository &user;
    NotificationTaskbarRepository &taskbar;
    AuthenticationRepository &authentication;
    MessengerAPIRepository &messenger;
    SettingsRepository &settings;
    CallHistoryRepository &callHistory;
    ContactBookRepository &contactBook;
    ClientsOnSiteRepository &clientsOnSite;
    AudioDeviceRepository &audioDevices;
    InsideInfoRepository &insideInfo;
    CheckProjectStatusAndIsVydEnabledRepository &projectStatus;
    CallStatisticRepository &callStatistic;
    VersionRepository &version;
    EventsRepository &events;
    TelephonyDataStoreRepository *telephonyDataStore = nullptr; // held, never called
    RegistryRepository *registry = nullptr; // held, never called
    MediaRepository *media = nullptr; // disposed on close

    static CoreRepositories from(RepositoryRegistry &registry);
};

// The state objects of the "/core" route the core state object talks to.
struct CoreLinks {
    CoreVoIPLink &voip;
    CoreApplicationSettingsLink &applicationSettings;
    CorePowerDialerLink &powerDialer;
};

// Runs the signed-in application: presence and do-not-disturb, server events
// turned into badges, notifications and the core-event stream, connectivity,
// the version and project-status checks, audio devices, the window-close
// sequence, the call hotkeys and the cloud upload of the settings.
// Build it with createBloc(); the route adds ApplyAppSettingsEvent right after.
class CoreBloc : public AbstractEventsBloc<CoreEvent, CoreState, CorePresentationEvent>
{
    using Base = AbstractEventsBloc<CoreEvent, CoreState, CorePresentationEvent>;

public:
    static constexpr int versionCheckIntervalMs = 14400 * 1000;
    static constexpr int projectStatusIntervalMs = 86400 * 1000;
    static constexpr int cloudUploadDelayMs = 300 * 1000;
    static constexpr int audioChangeDelayMs = 2000;
    static constexpr int versionCheckDelayMs = 1000;
    // The expiry timer re-reads the wall clock at least this often.
    static constexpr qint64 dndRecheckMs = 60 * 1000;

    CoreBloc(CoreRepositories repositories, CoreLinks links, CorePlatform platform,
        LifecycleListenerRegistry &lifecycle = appLifecycle(),
        InternetListenerRegistry &internet = appInternetChecker());
    ~CoreBloc() override;

    QCoro::Task<> close() override;

    // The messenger's core-event stream.
    CoreEventStream &coreEvents() { return *m_coreEvents; }

    // The dialog whose chat is open; set and reset by the messenger list.
    QString openedDialogId;

    // The window's notices.
    void onWindowClose();
    void onWindowResized();
    // The root navigator's history changed; the last route's name (may be absent).
    void onNavigationHistoryChanged(const std::optional<QString> &lastRouteName);

    // The route name of the call screen.
    static QString callViewRouteName() { return QStringLiteral("CallView"); }
    // The translation key of a navigation tab's title (0 to 4).
    static const char *navigationTitleKey(int index);

protected:
    void addListeners() override;
    void removeListeners() override;

    void onResumedLifecycle() override;
    void onInternetOnline() override;
    void onInternetOffline() override;

    void onNewDialogEvent() override;
    void onDialogTakenEvent() override;
    void onDialogClosedEvent(const QString &dialogId, bool isAutoClosedByTimeout) override;
    void onChatMessage(const MessengerWSSDialogChat &chat) override;
    void onDialogTransferVrok(const QString &fromManagerFio) override;
    void onReceivedPhoneNumber(const QString &dialogId, const QString &number) override;
    void onReceivedClientData(const QString &dialogId, const std::optional<QString> &number) override;
    void onOutBoundCallEvent(const QString &to, const QString &from) override;
    void onTransferCall(const QString &to, const QString &from, const QString &externalFrom,
        const std::optional<QString> &clientId) override;
    void onCrmData(const QString &number, const Json &data) override;
    void onContactsSyncedMiniCrm() override;

private:
    struct DialogCounts {
        qint64 dialogsWithoutManager = 0;
        QList<MessengerDialog> openedDialogs;
    };

    static CoreState initialState(const CoreRepositories &repositories, const QDateTime &now);

    QCoro::Task<> _coreNavigatePage(NavigatePageCoreEvent event, Emitter emitter);
    QCoro::Task<> _internetConnected(InternetAvailableEvent event, Emitter emitter);
    QCoro::Task<> _internetNotConnected(InternetNotAvailableEvent event, Emitter emitter);
    QCoro::Task<> _showVersionNotification(NewerVersionIsAvailableEvent event, Emitter emitter);
    QCoro::Task<> _userSetAppStatusCoreEvent(UserSetAppStatusCoreEvent event, Emitter emitter);
    QCoro::Task<> _dialogsWSSCoreEvent(DialogsWSSCoreEvent event, Emitter emitter);
    QCoro::Task<> _closeAppHandler(CloseAppEvent event, Emitter emitter);
    QCoro::Task<> _cancelCloseAppHandler(CancelCloseAppEvent event, Emitter emitter);
    QCoro::Task<> _confirmCloseWindowAppHandler(ConfirmCloseAppEvent event, Emitter emitter);
    QCoro::Task<> _checkProjectStatusEvent(CheckProjectStatusEvent event, Emitter emitter);
    QCoro::Task<> _setQORCallStatisticRedisEvent(SetQORCallStatisticRedisEvent event, Emitter emitter);
    QCoro::Task<> _applyAppSettingsHandler(ApplyAppSettingsEvent event, Emitter emitter);
    QCoro::Task<> _checkVersionHandler(CheckVersionEvent event, Emitter emitter);
    QCoro::Task<> _coreSaveSettingsToCloud(CoreSaveSettingsToCloudEvent event, Emitter emitter);
    QCoro::Task<> _coreChangeCurrentPage(CoreChangeCurrentPageEvent event, Emitter emitter);
    QCoro::Task<> _coreSetCurrentCallViewRouteEvent(CoreSetCurrentCallViewRouteEvent event, Emitter emitter);
    QCoro::Task<> _coreChangeAudioDeviceEvent(CoreChangeAudioDeviceEvent event, Emitter emitter);
    QCoro::Task<> _coreInitAudioDeviceEvent(CoreInitAudioDeviceEvent event, Emitter emitter);
    QCoro::Task<> _coreUpdateAudioInputEvent(CoreUpdateAudioInputEvent event, Emitter emitter);
    QCoro::Task<> _coreUpdateAudioOutputEvent(CoreUpdateAudioOutputEvent event, Emitter emitter);
    // A device the user picked, microphone or speaker: switched to, kept in the
    // settings and shown as selected; a failure tells the user.
    enum class AudioDirection { input, output };
    QCoro::Task<> _updateAudioDevice(AudioDevice device, AudioDirection direction, QString where, Emitter emitter);
    QCoro::Task<> _coreSelectAudioDeviceErrorEvent(CoreSelectAudioDeviceErrorEvent event, Emitter emitter);
    QCoro::Task<> _coreSetSpeakerAudioDeviceEvent(CoreSetSpeakerAudioDeviceEvent event, Emitter emitter);
    QCoro::Task<> _coreCheckAudioDevicesAreAvailable(CoreCheckAudioDevicesAreAvailable event, Emitter emitter);
    QCoro::Task<> _coreScreenSizeChangedEventEvent(CoreScreenSizeChangedEvent event, Emitter emitter);
    QCoro::Task<> _coreCheckInternetConnectionEvent(CoreCheckInternetConnectionEvent event, Emitter emitter);
    QCoro::Task<> _checkAppPermissionsCoreEvent(CheckAppPermissionsCoreEvent event, Emitter emitter);
    QCoro::Task<> _coreRequestNotificationsSettingsEvent(CoreRequestNotificationsSettingsEvent event, Emitter emitter);
    QCoro::Task<> _coreRequestUseFullScreenEvent(CoreRequestUseFullScreenEvent event, Emitter emitter);
    QCoro::Task<> _coreGetStatusesEvent(CoreGetStatusesEvent event, Emitter emitter);
    QCoro::Task<> _coreFilterCustomStatusesEvent(CoreFilterCustomStatusesEvent event, Emitter emitter);
    QCoro::Task<> _coreCustomStatusErrorEvent(_CoreCustomStatusErrorEvent event, Emitter emitter);
    QCoro::Task<> _coreDialogServerEvent(_CoreDialogServerEvent event, Emitter emitter);
    QCoro::Task<> _coreContactsSyncedEvent(_CoreContactsSyncedEvent event, Emitter emitter);
    QCoro::Task<> _coreResendStatusEvent(_CoreResendStatusEvent event, Emitter emitter);
    QCoro::Task<> _coreHotkeyActionEvent(_CoreHotkeyActionEvent event, Emitter emitter);

    // The badge: counts of one fetch, applied only when no later fetch applied first.
    QCoro::Task<DialogCounts> _getUpdatedDialogs();
    static int _getDialogsCount(const DialogCounts &counts);
    void applyBadge(int count, quint64 ticket, const Emitter &emitter);

    // Presence.
    void _setDndTimer(std::optional<QDateTime> until);
    void armDndTimer();
    void onDndTimer();
    void restoreDndExpiry();

    void armProjectStatusTimer(int milliseconds);
    void armVersionTimer();
    void _registerCallHotkeys();
    void _handleCallPickupHotkey();
    void _handleCallDeclineEndHotkey();
    void showNotification(const QString &body, const QString &title, bool sound);
    void runEvents();
    void signOutInactiveProject();
    QCoro::Task<> signOutInactiveProjectTask();
    QCoro::Task<> initHotkeys();

    CoreRepositories m_repositories;
    CoreLinks m_links;
    CorePlatform m_platform;
    std::unique_ptr<CoreEventStream> m_coreEvents;

    std::shared_ptr<AudioDevicesChangeListener> m_audioListener;
    bool m_audioListenerRegistered = false;
    std::unique_ptr<OneShotTimer> m_dndTimer;
    std::optional<QDateTime> m_dndUntil;
    std::unique_ptr<OneShotTimer> m_projectStatusTimer;
    std::unique_ptr<OneShotTimer> m_cloudUploadTimer;
    std::unique_ptr<OneShotTimer> m_versionTimer;
    std::unique_ptr<QObject> m_sleepHelper;
    bool m_turnStarted = false;
    bool m_hotkeysRegistered = false;
    bool m_signingOut = false;
    // Badge tickets: each count fetch takes one; a result older than the last applied one is dropped.
    quint64 m_nextBadgeTicket = 0;
    quint64 m_appliedBadgeTicket = 0;
    // Set to false when the object goes; callbacks that may outlive it check it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace telvana
