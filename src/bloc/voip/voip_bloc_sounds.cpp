/*
 * Drives the ringtone player, the one-second ticker and the delayed steps of the call engine, and
 * reports finished calls to the power dialer. Timer callbacks hold a weak copy of m_alive and test
 * it before touching the object, so a late one does nothing. The ticker re-arms itself on each
 * tick until stopTicker, which also schedules the closing of the call view. Effects on calls and
 * on the view leave here as events passed to add.
 */
#include "app/app_logs.h"
#include "app/windows_notifications_manager.h"
#include "bloc/voip/voip_bloc.h"
#include "bloc/voip/voip_bloc_helpers.h"
#include "bloc/voip/voip_rules.h"
#include "models/settings.h"
#include "repositories/call_history_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "services/audioplayer/app_player.h"

namespace telvana
{

using namespace voip_bloc_detail;
using namespace voip_internal;
using sip::CallStateKind;

namespace
{

// Started and then dropped by refreshMyCalls, so nobody awaits it and an exception has to be
// caught and logged here. The history object must outlive the fetch.
QCoro::Task<> refreshMyCallsUnawaited(CallHistoryRepository *history)
{
    try {
        co_await history->getCachedMyCallsList();
    } catch (const std::exception &error) {
        log.w(QStringLiteral("VoIPBloc"), QStringLiteral("getCachedMyCallsList"), error);
    }
}

// Takes id by value: the coroutine keeps its own copy, while a reference to the caller's string
// could dangle once clearByStringId suspends.
QCoro::Task<> clearNotificationUnawaited(WindowsNotificationsManager *notifications, QString id)
{
    try {
        co_await notifications->clearByStringId(id);
    } catch (const std::exception &error) {
        log.w(QStringLiteral("VoIPBloc"), QStringLiteral("clearByStringId"), error);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Sounds, ticker, timers

void VoIPBloc::setPlayerVolume(const Settings &settings)
{
    m_player->setRingtoneVolume(settings.notificationsAndSoundsSettings.ringtoneVolumeLevel);
}

void VoIPBloc::play(const QString &fileName, bool loop)
{
    // A delayed stop left by an ended call must not cut the new sound.
    m_delayedStopTimer->stop();
    runPlayerStep(m_player->play(fileName, loop), QStringLiteral("play ") + fileName);
}

void VoIPBloc::playAsset(const QString &fileName)
{
    m_delayedStopTimer->stop();
    runPlayerStep(m_player->playAsset(fileName), QStringLiteral("playAsset ") + fileName);
}

void VoIPBloc::stopPlayer()
{
    m_delayedStopTimer->stop();
    runPlayerStep(m_player->stop(), QStringLiteral("stop"));
}

// Lets the current sound go on for delayedPlayerStopMs; a play, playAsset or stopPlayer in that
// time cancels the pending stop.
void VoIPBloc::stopPlayerLater()
{
    std::weak_ptr<bool> alive = m_alive;
    m_delayedStopTimer->start(delayedPlayerStopMs, [this, alive] {
        if (!alive.expired())
            runPlayerStep(m_player->stop(), QStringLiteral("stop"));
    });
}

void VoIPBloc::startTicker()
{
    m_tickTimer->stop();
    m_tickerRunning = true;
    m_tickCount = 0;
    bool ok = false;
    const auto &powerDialer = m_settings.getSettings().powerDialerSettings;
    // A missing setting or a text that is not a number leaves ok false and gives 30 below; "20"
    // gives 20.
    const qint64 duration = powerDialer ? powerDialer->dialingDuration.toLongLong(&ok) : 0;
    m_dialingDeadline = ok ? duration : 30;
    std::weak_ptr<bool> alive = m_alive;
    m_tickTimer->start(1000, [this, alive] {
        if (!alive.expired())
            onTick();
    });
}

void VoIPBloc::onTick()
{
    if (!m_tickerRunning)
        return;
    const qint64 tick = m_tickCount++;
    std::weak_ptr<bool> alive = m_alive;
    // Re-armed before the work below, so that stopTicker further down cancels this timer too.
    m_tickTimer->start(1000, [this, alive] {
        if (!alive.expired())
            onTick();
    });
    const ExtendedCallPtr active = state().activeCall;
    if (powerDialerRuns() && active) {
        // For an outgoing call the deadline moves along with each tick: at tick 12 with a duration
        // of 30 it becomes 42, so it is not reached. A powerDialer call keeps the deadline already
        // set; with 30 from startTicker, a call still dialling is ended at tick 30, about 31
        // seconds after the start, because the first tick is number 0.
        if (active->extendedType == ExtendedCallTypes::outgoing) {
            bool ok = false;
            const auto &settings = m_settings.getSettings().powerDialerSettings;
            const qint64 duration = settings ? settings->dialingDuration.toLongLong(&ok) : 0;
            m_dialingDeadline = tick + (ok ? duration : 30);
        }
        if (active->isDialingStatus() && tick >= m_dialingDeadline) {
            stopTicker();
            add(EndCallControlVoIPEvent { active->id, false });
        }
    }
    if (!isClosed())
        add(TickCallVoipEvent {});
}

void VoIPBloc::stopTicker()
{
    m_tickTimer->stop();
    m_tickerRunning = false;
    m_closeTimer->stop();
    std::weak_ptr<bool> alive = m_alive;
    m_closeTimer->start(closeCallViewDelayMs, [this, alive] {
        // The expired test goes first because isClosed already reads the object.
        if (!alive.expired() && !isClosed())
            add(CloseCallViewVoIPEvent { true });
    });
}

void VoIPBloc::tellPowerDialer(const ExtendedCallPtr &call, CallStateKind sipState, bool answered)
{
    if (!call || call->extendedType != ExtendedCallTypes::powerDialer)
        return;
    if (!m_powerDialer || !m_powerDialer->isLoaded()) {
        log.e(this, QStringLiteral("_powerDialerCallEndedEvent: id:") + call->id, "the power dialer is not loaded");
        return;
    }
    // A failed call restarts the dialer after a pause, other outcomes call callEnded at once. A
    // loaded dialer that is not running skips both but still gets the status below.
    if (m_powerDialer->isLoadedAndRunning()) {
        if (sipState == CallStateKind::FAILED) {
            std::weak_ptr<bool> alive = m_alive;
            m_powerDialerRestartTimer->start(powerDialerRestartMs, [this, alive] {
                if (alive.expired() || !m_powerDialer)
                    return;
                m_powerDialer->start();
                add(CloseCallViewVoIPEvent { m_powerDialer->isCurrentRowLast() });
            });
        } else {
            m_powerDialer->callEnded();
        }
    }
    // FAILED sends false even when answered is set.
    m_powerDialer->sendCallStatus(sipState == CallStateKind::ENDED && answered);
}

void VoIPBloc::refreshMyCalls()
{
    if (m_callHistory)
        refreshMyCallsUnawaited(m_callHistory);
}

void VoIPBloc::clearNotification(const QString &id)
{
    if (m_services.notifications)
        clearNotificationUnawaited(m_services.notifications, id);
}

std::optional<QString> VoIPBloc::storedClientId(const QString &number) const
{
    return m_telephonyData.getTelephonyData(number).clientId;
}

void VoIPBloc::endAllCallsLocally(const QString &reason)
{
    // The loop runs over a copy, so the handling of the events cannot disturb it by changing the
    // map in the state.
    const CallMap calls = *state().calls;
    for (const auto &[id, call] : calls) {
        log.d(this, reason + QStringLiteral(": end call ") + id);
        add(EndCallVoIPEvent { id, call->number });
    }
    m_callIds.clear();
}

} // namespace telvana
