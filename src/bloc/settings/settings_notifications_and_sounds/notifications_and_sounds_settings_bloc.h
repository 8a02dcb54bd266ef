/*
 * Declares the bloc behind the notifications page. Events from the variant reach it through the
 * bloc base, and the handlers declared here answer them as coroutines that publish new states
 * through the emitter they are given. The ringtone preview is one shared player plus one timer,
 * both owned by the bloc, so at most one player is held at a time. The core link is taken by value
 * and kept for the bloc's lifetime.
 */
#pragma once

#include "bloc/settings/settings_bloc.h"
#include "bloc/settings/settings_core_link.h"
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_event.h"
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_state.h"

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

class AppPlayer;

// Ringtone, volume, call beeps and the messenger notification switches, each
// stored at once; the device lists are read from the core state, which also
// performs the device choice. A preview plays the stored ringtone for 5 s.
class NotificationsAndSoundsSettingsBloc
    : public SettingsBloc<NotificationsAndSoundsSettingsEvent, NotificationsAndSoundsSettingsState>
{
public:
    using PlayerFactory = std::function<std::unique_ptr<AppPlayer>(double volumePercent)>;
    static constexpr int previewMs = 5000;

    // Leaving out players gives an empty function; calling an empty std::function throws, so
    // m_players has to be tested before it is called.
    NotificationsAndSoundsSettingsBloc(
        SettingsRepository &repository, SettingsCoreLink core, PlayerFactory players = {});
    // Defined out of line because AppPlayer is only forward-declared here, and deleting through
    // the unique_ptr needs the complete type.
    ~NotificationsAndSoundsSettingsBloc() override;

    QCoro::Task<> close() override;

    const SettingsCoreLink &coreLink() const { return m_core; }
    // The running preview, if any (for tests).
    AppPlayer *previewPlayer() const { return m_player.get(); }
    bool previewTimerRunning() const { return m_previewTimer.isActive(); }

private:
    // The handlers take the event by value: a coroutine copies its parameters into its frame, so
    // the event stays valid after a suspension, when the caller's object may be gone.
    QCoro::Task<> _changeCallVolumeLevelEvent(ChangeRingtoneVolumeLevelEvent event, Emitter emitter);
    QCoro::Task<> _changeMessengerSoundNotificationOnDialogueEvent(
        ChangeMessengerSoundNotificationOnDialogueEvent event, Emitter emitter);
    QCoro::Task<> _changeMessengerSoundNotificationOnMessageEvent(
        ChangeMessengerSoundNotificationOnMessageEvent event, Emitter emitter);
    QCoro::Task<> _changeMessengerPushNotificationEvent(ChangeMessengerPushNotificationEvent event, Emitter emitter);
    QCoro::Task<> _uploadRingtoneEvent(UploadRingtoneEvent event, Emitter emitter);
    QCoro::Task<> _playRingtoneEvent(PlayRingtoneEvent event, Emitter emitter);
    QCoro::Task<> _useDefaultRingtoneEvent(UseDefaultRingtoneEvent event, Emitter emitter);
    QCoro::Task<> _notificationsAndSoundsSettingsCoreChangedEvent(
        NotificationsAndSoundsSettingsCoreChangedEvent event, Emitter emitter);
    QCoro::Task<> _changeCallSoundNotificationEvent(ChangeCallSoundNotificationEvent event, Emitter emitter);

    QCoro::Task<> messengerSound(QString handler, bool onDialogue, bool value, Emitter emitter);
    void watchCore(const SettingsAudioDevices &devices);
    void stopPreview();

    SettingsCoreLink m_core;
    PlayerFactory m_players;
    std::optional<SettingsAudioDevices> m_previousCore;
    std::optional<SettingsAudioDevices> m_latestCore;
    qint64 m_coreChanges = 0;
    std::unique_ptr<AppPlayer> m_player;
    QTimer m_previewTimer;
    bool m_closed = false;
};

} // namespace telvana
