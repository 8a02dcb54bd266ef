/*
 * Handles what the user does to the window and with hotkeys, and uploads settings to the cloud.
 * Window callbacks queue events whose handlers copy the current state, change one field and emit
 * the copy, so the other fields survive. Hotkey actions act on the voip link directly and queue an
 * event only for the message shown to the user. Work that can outlive the bloc, such as the upload
 * timer and the hotkey callbacks, holds a weak pointer to m_alive and checks it before touching
 * any member.
 */
#include "app/detached_task.h"
#include "bloc/core/core_bloc.h"
#include "repositories/settings_repository.h"
#include "services/hotkeys/hotkey_service.h"
#include "services/localization.h"

namespace telvana
{

// ---- Window close, hotkeys and cloud settings ------------------------------

void CoreBloc::onWindowClose()
{
    log.d(this, QStringLiteral("onWindowClose"));
    if (!isClosed())
        add(CloseAppEvent {});
}

void CoreBloc::onWindowResized()
{
    log.d(this, QStringLiteral("onWindowResized"));
    if (!isClosed() && m_platform.windowSize) {
        // The size can be missing even when the hook is set, and then neither the stored size nor
        // the state changes.
        if (const std::optional<QSize> size = m_platform.windowSize()) {
            m_links.applicationSettings.updateAppSize(size->width(), size->height());
            add(CoreScreenSizeChangedEvent { *size });
        }
    }
    // The upload waits for cloudUploadDelayMs because a resize tends to come as a burst of calls.
    // It is scheduled even when no size could be read.
    std::weak_ptr<bool> alive = m_alive;
    m_cloudUploadTimer->start(cloudUploadDelayMs, [this, alive] {
        // The order matters: isClosed() reads this object, so it may run only once alive shows
        // that the object still exists.
        if (alive.expired() || isClosed())
            return;
        // False keeps a successful background upload quiet; a failure is still reported.
        add(CoreSaveSettingsToCloudEvent { false });
    });
}

QCoro::Task<> CoreBloc::_closeAppHandler(CloseAppEvent, Emitter emitter)
{
    CoreState next = state();
    // This only asks for the close. The flag stays set until _cancelCloseAppHandler clears it, and
    // the confirmation is kept in a separate field.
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
    // Stays empty when the upload throws, so an exception leads to the failure branch below after
    // it has been logged.
    std::optional<bool> answer;
    try {
        answer = co_await m_repositories.settings.saveSettingsToCloud();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_coreSaveSettingsToCloud"), error);
    }
    if (!answer) {
        log.e(this, QStringLiteral("_coreSaveSettingsToCloud"), QStringLiteral("the settings were not uploaded"));
        emitter.presentation(CorePresentationSaveSettingsToCloud { false });
        co_return;
    }
    // Success is reported only on request, unlike failure, which is presented each time.
    if (event.showSuccessMessage)
        emitter.presentation(CorePresentationSaveSettingsToCloud { true });
}

QCoro::Task<> CoreBloc::initHotkeys()
{
    // Taken before the wait, because afterwards this object may be gone and m_alive could no
    // longer be read.
    std::weak_ptr<bool> alive = m_alive;
    HotkeyService *hotkeys = m_platform.hotkeys;
    try {
        co_await hotkeys->ensureInitialized();
    } catch (const std::exception &error) {
        // Logs with a fixed tag instead of this, since the bloc may have been destroyed while the
        // service was starting.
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
    // The service may keep these actions longer than the bloc lives, so each one checks alive
    // before it calls a member.
    std::weak_ptr<bool> alive = m_alive;
    HotkeyService::Action pickup = [this, alive] {
        if (!alive.expired())
            _handleCallPickupHotkey();
    };
    HotkeyService::Action declineEnd = [this, alive] {
        if (!alive.expired())
            _handleCallDeclineEndHotkey();
    };
    runDetached(
        m_platform.hotkeys->registerCallPickupHotkey(std::move(pickup)), this, QStringLiteral("_registerCallHotkeys"));
    runDetached(m_platform.hotkeys->registerCallDeclineEndHotkey(std::move(declineEnd)), this,
        QStringLiteral("_registerCallHotkeys"));
    // Set without waiting for the two detached registrations, so it tells that they were started,
    // not that they succeeded.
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
        // The list can also hold outgoing calls or calls that are no longer live, so both type and
        // status are tested. The first match wins and the method returns, so one press answers one
        // call.
        if (call.type == ExtendedCallTypes::incoming && isHotkeyLiveStatus(call.status)) {
            log.d(this, QStringLiteral("_handleCallPickupHotkey: accepting call ") + call.id);
            m_links.voip.acceptCall(call.id);
            add(_CoreHotkeyActionEvent { translate("Call answered") });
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
    // Ringing calls come before the active one. With one call in progress and another ringing, the
    // first press declines the ringing call and a second press ends the conversation.
    for (const CoreVoIPLink::Call &call : calls) {
        if (call.type == ExtendedCallTypes::incoming && isHotkeyLiveStatus(call.status)) {
            log.d(this, QStringLiteral("_handleCallDeclineEndHotkey: declining call ") + call.id);
            m_links.voip.declineCall(call.id);
            add(_CoreHotkeyActionEvent { translate("Call ended") });
            return;
        }
    }
    const std::optional<CoreVoIPLink::Call> active = m_links.voip.activeCall();
    // Reached only when no live incoming call was found. The status test keeps a call that is
    // already over from being ended again.
    if (active && isHotkeyLiveStatus(active->status)) {
        log.d(this, QStringLiteral("_handleCallDeclineEndHotkey: ending call ") + active->id);
        m_links.voip.endCall(active->id);
        add(_CoreHotkeyActionEvent { translate("Call ended") });
        return;
    }
    log.d(this, QStringLiteral("_handleCallDeclineEndHotkey: no incoming or active calls"));
}

QCoro::Task<> CoreBloc::_coreHotkeyActionEvent(_CoreHotkeyActionEvent event, Emitter emitter)
{
    // Sent as a presentation and not as state, so the message is not stored in CoreState.
    emitter.presentation(CorePresentationHotkeyAction { event.message });
    co_return;
}

} // namespace telvana
