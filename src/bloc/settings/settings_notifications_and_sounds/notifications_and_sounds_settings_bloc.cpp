/*
 * Handles the notification and sound settings: volume, sound and push switches, the ringtone file
 * and its short preview. Setting handlers build two small functions, one that changes the stored
 * settings and one that changes the shown state, and pass both to updateSetting, so the pair must
 * set the same fields. The preview player lives in m_player and is ended by a timer, by a new
 * preview or by close. Audio device reports from the core arrive through watchCore, which turns
 * real changes into events. After close, m_closed keeps late reports and resumed handlers from
 * starting anything.
 */
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_bloc.h"

#include "services/audioplayer/app_player.h"
#include "services/audioplayer/general_player.h"
#include "services/audioplayer/ringtone_store.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace telvana
{

// Shortens a name to a number of characters that depends on the window width. At 549 the limit is
// 16 (3 percent, rounded down), at 560 it is 33 (6 percent). The dots come on top of the limit, so
// a cut name at 560 is 36 characters long.
QString notificationsRingtoneNameText(const QString &name, int windowWidth)
{
    const int limit = int(windowWidth * (windowWidth >= 550 ? 0.06 : 0.03));
    if (name.size() <= limit)
        return name;
    // A negative width gives a negative limit, and left() would return the whole name for that;
    // the floor of 0 leaves just the dots.
    return name.left(std::max(limit, 0)) + QStringLiteral("...");
}

// The reset is offered for any name other than the built-in one; the comparison is exact,
// including case.
bool notificationsShowsRingtoneReset(const QString &name)
{
    return name != QLatin1String(GeneralPlayer::builtInRingtone);
}

// An empty player factory falls back to AppPlayer::getInstance, so a caller can supply its own
// player. The function given to the base derives the shown state from the stored settings.
NotificationsAndSoundsSettingsBloc::NotificationsAndSoundsSettingsBloc(
    SettingsRepository &repository, SettingsCoreLink core, PlayerFactory players)
    : SettingsBloc(repository,
        [](const Settings &s) {
            return NotificationsAndSoundsSettingsState::fromSettings(s.notificationsAndSoundsSettings);
        })
    , m_core(std::move(core))
    , m_players(players ? std::move(players) : PlayerFactory(&AppPlayer::getInstance))
{
    on<ChangeRingtoneVolumeLevelEvent>(&NotificationsAndSoundsSettingsBloc::_changeCallVolumeLevelEvent);
    on<ChangeMessengerSoundNotificationOnDialogueEvent>(
        &NotificationsAndSoundsSettingsBloc::_changeMessengerSoundNotificationOnDialogueEvent);
    on<ChangeMessengerSoundNotificationOnMessageEvent>(
        &NotificationsAndSoundsSettingsBloc::_changeMessengerSoundNotificationOnMessageEvent);
    on<ChangeMessengerPushNotificationEvent>(
        &NotificationsAndSoundsSettingsBloc::_changeMessengerPushNotificationEvent);
    on<UploadRingtoneEvent>(&NotificationsAndSoundsSettingsBloc::_uploadRingtoneEvent);
    on<PlayRingtoneEvent>(&NotificationsAndSoundsSettingsBloc::_playRingtoneEvent);
    on<UseDefaultRingtoneEvent>(&NotificationsAndSoundsSettingsBloc::_useDefaultRingtoneEvent);
    on<NotificationsAndSoundsSettingsCoreChangedEvent>(
        &NotificationsAndSoundsSettingsBloc::_notificationsAndSoundsSettingsCoreChangedEvent);
    on<ChangeCallSoundNotificationEvent>(&NotificationsAndSoundsSettingsBloc::_changeCallSoundNotificationEvent);

    // Single shot: each preview starts the timer anew, and it ends that preview once, after
    // previewMs.
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(previewMs);
    QObject::connect(&m_previewTimer, &QTimer::timeout, this, [this] { stopPreview(); });

    // Comes last because watchCore adds events, whose handler has to be registered by then.
    // Without a watch function the bloc works but gets no device changes.
    if (m_core.watchAudioDevices)
        m_core.watchAudioDevices(this, [this](const SettingsAudioDevices &devices) { watchCore(devices); });
}

// Matters when the bloc is destroyed without close(), which would already have emptied m_player
// through stopPreview.
NotificationsAndSoundsSettingsBloc::~NotificationsAndSoundsSettingsBloc()
{
    m_previewTimer.stop();
    if (m_player) {
        // Nothing awaits a destructor: the player stops with its media objects.
        auto task = m_player->dispose();
        Q_UNUSED(task);
    }
}

// Compares the new device report with the previous one and adds an event only if the number of
// inputs or outputs, or a selected device, differs. Other differences between reports are passed
// over.
void NotificationsAndSoundsSettingsBloc::watchCore(const SettingsAudioDevices &devices)
{
    if (m_closed)
        return;
    m_previousCore = m_latestCore;
    m_latestCore = devices;
    // A missing report or list gives no value, which is not equal to a count of 0. So a first
    // report with an empty input list already counts as a change.
    const auto count = [](const std::optional<SettingsAudioDevices> &core, bool input) -> std::optional<qsizetype> {
        if (!core)
            return std::nullopt;
        const auto &list = input ? core->inputs : core->outputs;
        if (!list)
            return std::nullopt;
        return list->size();
    };
    const auto selected
        = [](const std::optional<SettingsAudioDevices> &core, bool input) -> std::optional<AudioDevice> {
        if (!core)
            return std::nullopt;
        return input ? core->selectedInput : core->selectedOutput;
    };
    const bool same = count(m_previousCore, true) == count(m_latestCore, true)
        && count(m_previousCore, false) == count(m_latestCore, false)
        && selected(m_previousCore, true) == selected(m_latestCore, true)
        && selected(m_previousCore, false) == selected(m_latestCore, false);
    if (same)
        return;
    // The event carries a running number, not a hash of the devices, so each change gives the
    // state a value different from the last.
    add(NotificationsAndSoundsSettingsCoreChangedEvent { ++m_coreChanges });
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_changeCallVolumeLevelEvent(
    ChangeRingtoneVolumeLevelEvent event, Emitter emitter)
{
    // Limits the level to 0 to 100 before both functions capture it, so 130 is stored and shown as
    // 100, and -5 as 0.
    const double v = std::clamp(event.value, 0.0, 100.0);
    auto write = [v](Settings &s) { s.notificationsAndSoundsSettings.ringtoneVolumeLevel = v; };
    auto show = [v](NotificationsAndSoundsSettingsState &st) {
        st = st.withoutError();
        st.ringtoneVolumeLevel = v;
    };
    co_await updateSetting(QStringLiteral("_changeCallVolumeLevelEvent"), emitter, write, show);
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_changeCallSoundNotificationEvent(
    ChangeCallSoundNotificationEvent event, Emitter emitter)
{
    const bool v = event.value;
    auto write = [v](Settings &s) { s.notificationsAndSoundsSettings.isCallSoundNotificationEnabled = v; };
    // Clears an earlier error message along with the change, as the other setting handlers do.
    auto show = [v](NotificationsAndSoundsSettingsState &st) {
        st = st.withoutError();
        st.isCallSoundNotificationEnabled = v;
    };
    co_await updateSetting(QStringLiteral("_changeCallSoundNotificationEvent"), emitter, write, show);
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_changeMessengerPushNotificationEvent(
    ChangeMessengerPushNotificationEvent event, Emitter emitter)
{
    // Push on turns both messenger sounds on, push off turns them off.
    const bool v = event.value;
    auto write = [v](Settings &s) {
        s.notificationsAndSoundsSettings.isMessengerPushNotificationEnabled = v;
        s.notificationsAndSoundsSettings.isMessengerSoundNotificationOnDialogueEnabled = v;
        s.notificationsAndSoundsSettings.isMessengerSoundNotificationOnMessageEnabled = v;
    };
    // Must mirror the three flags written above, or the page would differ from the stored settings
    // until they are read again.
    auto show = [v](NotificationsAndSoundsSettingsState &st) {
        st = st.withoutError();
        st.isMessengerPushNotificationEnabled = v;
        st.isMessengerSoundNotificationOnDialogueEnabled = v;
        st.isMessengerSoundNotificationOnMessageEnabled = v;
    };
    co_await updateSetting(QStringLiteral("_changeMessengerPushNotificationEvent"), emitter, write, show);
}

// Shared by the two messenger sound handlers; onDialogue picks the flag. With push off, setting
// the message sound to false stores that sound as off and push as on. The handler name is taken by
// value, so it stays valid across the await.
QCoro::Task<> NotificationsAndSoundsSettingsBloc::messengerSound(
    QString handler, bool onDialogue, bool value, Emitter emitter)
{
    // A sound switch turns push notifications on when they are off, whatever the new flag.
    auto write = [onDialogue, value](Settings &s) {
        auto &n = s.notificationsAndSoundsSettings;
        (onDialogue ? n.isMessengerSoundNotificationOnDialogueEnabled : n.isMessengerSoundNotificationOnMessageEnabled)
            = value;
        n.isMessengerPushNotificationEnabled = true;
    };
    auto show = [onDialogue, value](NotificationsAndSoundsSettingsState &st) {
        st = st.withoutError();
        (onDialogue ? st.isMessengerSoundNotificationOnDialogueEnabled
                    : st.isMessengerSoundNotificationOnMessageEnabled)
            = value;
        st.isMessengerPushNotificationEnabled = true;
    };
    co_await updateSetting(handler, emitter, write, show);
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_changeMessengerSoundNotificationOnDialogueEvent(
    ChangeMessengerSoundNotificationOnDialogueEvent event, Emitter emitter)
{
    co_await messengerSound(
        QStringLiteral("_changeMessengerSoundNotificationOnDialogueEvent"), true, event.value, emitter);
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_changeMessengerSoundNotificationOnMessageEvent(
    ChangeMessengerSoundNotificationOnMessageEvent event, Emitter emitter)
{
    co_await messengerSound(
        QStringLiteral("_changeMessengerSoundNotificationOnMessageEvent"), false, event.value, emitter);
}

// Installs the picked file first and only then stores its name, so a failed install leaves the
// settings on the previous ringtone. An event without a file changes nothing.
QCoro::Task<> NotificationsAndSoundsSettingsBloc::_uploadRingtoneEvent(UploadRingtoneEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_uploadRingtoneEvent"));
    if (!event.file)
        co_return;
    // Only the bare name of the picked file is ever used as a name.
    const QString name = QFileInfo(event.file->fileName.isEmpty() ? event.file->path : event.file->fileName).fileName();
    try {
        RingtoneStore::install(event.file->path, name);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_uploadRingtoneEvent"), error);
        // The state is kept and only gains the error text, so the page goes on showing the current
        // ringtone.
        NotificationsAndSoundsSettingsState next = state();
        next.errorMessage = QString::fromStdString(error.what());
        emitter(next);
        co_return;
    }
    auto write = [name](Settings &s) { s.notificationsAndSoundsSettings.ringtoneFileName = name; };
    auto show = [name](NotificationsAndSoundsSettingsState &st) {
        st = st.withoutError();
        st.ringtoneFileName = name;
    };
    co_await updateSetting(QStringLiteral("_uploadRingtoneEvent"), emitter, write, show);
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_useDefaultRingtoneEvent(UseDefaultRingtoneEvent, Emitter emitter)
{
    // Read before the update, because show replaces this name in the state and the old one is
    // needed to remove its file.
    const QString shown = state().ringtoneFileName;
    const QString builtIn = QString::fromLatin1(GeneralPlayer::builtInRingtone);
    auto write = [builtIn](Settings &s) { s.notificationsAndSoundsSettings.ringtoneFileName = builtIn; };
    auto show = [builtIn](NotificationsAndSoundsSettingsState &st) {
        st = st.withoutError();
        st.ringtoneFileName = builtIn;
    };
    // The file is removed only after the settings have stopped naming it. If storing fails, it
    // stays, and the stored name still has its file.
    const bool stored = co_await updateSetting(QStringLiteral("_useDefaultRingtoneEvent"), emitter, write, show);
    // Only the stored copy in the application's own folder is removed, never
    // a file of the same name anywhere else.
    if (stored && shown != builtIn)
        RingtoneStore::remove(shown);
}

// Plays the stored ringtone at the stored volume, replacing a preview that is still running. It
// emits no state; exceptions caught here are only logged.
QCoro::Task<> NotificationsAndSoundsSettingsBloc::_playRingtoneEvent(PlayRingtoneEvent, Emitter)
{
    log.d(this, QStringLiteral("_playRingtoneEvent"));
    try {
        const NotificationsAndSoundsSettings stored = settingsRepository().getSettings().notificationsAndSoundsSettings;
        // Stopped before the awaits below, so the old preview's timeout cannot fire later and end
        // the new one.
        m_previewTimer.stop();
        // Moving the player out empties m_player before the first await, so a stopPreview or
        // another play event in the meantime does not find the same player.
        if (auto running = std::move(m_player)) {
            AppPlayer *player = running.get();
            co_await player->stop();
            co_await player->dispose();
        }
        // close() may have run while the old player was being stopped; a new player must not start
        // after that.
        if (m_closed)
            co_return;
        m_player = m_players(stored.ringtoneVolumeLevel);
        // Not awaited, so the handler returns while the ringtone sounds and the timer decides when
        // it ends.
        auto play = m_player->play(stored.ringtoneFileName, false);
        Q_UNUSED(play);
        m_previewTimer.start();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_playRingtoneEvent"), error);
    }
}

// Called by the timer and by close(). It is a plain function, so it starts the player's stop and
// dispose without awaiting them. With no preview running it just stops the timer.
void NotificationsAndSoundsSettingsBloc::stopPreview()
{
    m_previewTimer.stop();
    if (auto running = std::move(m_player)) {
        auto stop = running->stop();
        Q_UNUSED(stop);
        auto dispose = running->dispose();
        Q_UNUSED(dispose);
    }
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_notificationsAndSoundsSettingsCoreChangedEvent(
    NotificationsAndSoundsSettingsCoreChangedEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_notificationsAndSoundsSettingsCoreChangedEvent"));
    NotificationsAndSoundsSettingsState next = state().withoutError();
    // Only this number changes, apart from a cleared error; it tells listeners that the devices
    // are different without holding the devices themselves.
    next.coreStateHash = event.hash;
    emitter(next);
    co_return;
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::close()
{
    log.d(this, QStringLiteral("close"));
    // Set before anything else, so a play handler waiting on its old player gives up when it
    // resumes and watchCore adds no more events while the base closes.
    m_closed = true;
    stopPreview();
    co_await SettingsBloc::close();
}

} // namespace telvana
