/*
 * Stores changes to the VoIP settings and starts or stops the TURN credential refresher to match.
 * Most handlers build a pair of functions, one that writes the value into Settings and one that
 * shows it in the state, and pass both to updateSetting(). The STUN handler checks its input
 * before that step, and the TURN switch goes on to the refresher only after the value was stored.
 * The refresher is reached through TurnRefresherControl, so the bloc itself never touches the
 * dispatcher.
 */
#include "bloc/settings/settings_voip/voip_settings_bloc.h"

#include "repositories/turn_credentials_backend_adapter.h"

namespace telvana
{

namespace
{

// Wraps an object owned elsewhere for an interface that wants a shared_ptr. The deleter does
// nothing, so the pointer does not extend the object's life: it must outlive every copy.
template <class T> std::shared_ptr<T> unownedRef(T &object)
{
    return std::shared_ptr<T>(&object, [](T *) {});
}

} // namespace

TurnRefresherControl TurnRefresherControl::of(AuthenticationRepository &authentication, UserRepository &user)
{
    AuthenticationRepository *auth = &authentication;
    UserRepository *users = &user;
    TurnRefresherControl control;
    // This lambda is a coroutine, and its captures live in control.start itself. That function
    // object must therefore stay in place until a suspended start has finished.
    control.start = [auth, users]() -> QCoro::Task<> {
        TurnCredentialsDispatcher &dispatcher = getTurnCredentialsDispatcher(
            std::make_shared<TurnCredentialsBackendAdapter>(unownedRef(*auth), unownedRef(*users)));
        dispatcher.start();
        co_await dispatcher.refreshNowIfNeeded();
    };
    control.stop = [auth, users] {
        getTurnCredentialsDispatcher(
            std::make_shared<TurnCredentialsBackendAdapter>(unownedRef(*auth), unownedRef(*users)))
            .stop();
    };
    return control;
}

VoIPSettingsBloc::VoIPSettingsBloc(SettingsRepository &repository, TurnRefresherControl turn)
    : SettingsBloc(repository, [](const Settings &s) { return VoIPSettingsState::fromSettings(s.voIPSettings); })
    , m_turn(std::move(turn))
{
    on<VoIPSettingsUpdateDeclineInboundEvent>(&VoIPSettingsBloc::_voIPSettingsUpdateDeclineInboundEvent);
    on<VoIPSettingsUpdateUserSTUNServerEvent>(&VoIPSettingsBloc::_voIPSettingsUpdateUserSTUNServerEvent);
    on<ResetUserSTUNServerFormEvent>(&VoIPSettingsBloc::_resetUserSTUNServerFormEvent);
    on<VoIPSettingsUpdateUseTurnEvent>(&VoIPSettingsBloc::_voIPSettingsUpdateUseTurnEvent);
    on<VoIPSettingsUpdateTurnModeEvent>(&VoIPSettingsBloc::_voIPSettingsUpdateTurnModeEvent);
}

QCoro::Task<> VoIPSettingsBloc::_voIPSettingsUpdateDeclineInboundEvent(
    VoIPSettingsUpdateDeclineInboundEvent event, Emitter emitter)
{
    const bool v = event.value;
    auto write = [v](Settings &s) { s.voIPSettings.declineInbound = v; };
    auto show = [v](VoIPSettingsState &st) { st.declineInbound = v; };
    co_await updateSetting(QStringLiteral("_voIPSettingsUpdateDeclineInboundEvent"), emitter, write, show);
}

QCoro::Task<> VoIPSettingsBloc::_voIPSettingsUpdateUserSTUNServerEvent(
    VoIPSettingsUpdateUserSTUNServerEvent event, Emitter emitter)
{
    const STUNServer input = STUNServer::dirty(event.text);
    if (!input.isValid()) {
        // Refused before it is stored: the last valid server stays in force.
        log.d(this, QStringLiteral("_voIPSettingsUpdateUserSTUNServerEvent"));
        VoIPSettingsState next = state();
        // The rejected text goes into the state, so the field keeps it and shows its error, while
        // the canceled status hides the apply button.
        next.stunServer = input;
        next.formStatus = VoIPFormStatus::canceled;
        emitter(std::move(next));
        co_return;
    }
    const QString text = event.text;
    auto write = [text](Settings &s) { s.voIPSettings.userSTUNServer = text; };
    auto show = [input](VoIPSettingsState &st) {
        st.stunServer = input;
        st.formStatus = VoIPFormStatus::success;
    };
    co_await updateSetting(QStringLiteral("_voIPSettingsUpdateUserSTUNServerEvent"), emitter, write, show);
}

QCoro::Task<> VoIPSettingsBloc::_resetUserSTUNServerFormEvent(ResetUserSTUNServerFormEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_resetUserSTUNServerFormEvent"));
    // Rebuilding from the stored settings puts the form status back to initial and replaces a
    // rejected text with the stored server.
    emitter(VoIPSettingsState::fromSettings(settingsRepository().getSettings().voIPSettings));
    co_return;
}

QCoro::Task<> VoIPSettingsBloc::_voIPSettingsUpdateUseTurnEvent(VoIPSettingsUpdateUseTurnEvent event, Emitter emitter)
{
    const bool v = event.value;
    const QString handler = QStringLiteral("_voIPSettingsUpdateUseTurnEvent");
    auto write = [v](Settings &s) { s.voIPSettings.useTurn = v; };
    auto show = [v](VoIPSettingsState &st) {
        st.useTurn = v;
        // Turning TURN on shows progress until the credentials have been fetched; turning it off
        // has nothing to wait for.
        st.isRefreshingTurnCredentials = v;
    };
    const bool stored = co_await updateSetting(handler, emitter, write, show);
    // Without a stored value the refresher is left alone and only the progress mark is cleared.
    if (!stored) {
        VoIPSettingsState next = state();
        next.isRefreshingTurnCredentials = false;
        emitter(std::move(next));
        co_return;
    }
    try {
        if (v) {
            // Set before the await, so that a start which throws halfway is still followed by a
            // stop when TURN is switched off.
            m_startedRefresher = true;
            if (m_turn.start)
                co_await m_turn.start();
        } else {
            // Only a refresher that this bloc started is stopped.
            if (m_startedRefresher && m_turn.stop)
                m_turn.stop();
            m_startedRefresher = false;
        }
    } catch (const std::exception &error) {
        // A refresher failure is logged and does not undo the setting, which is already stored.
        log.w(this, handler + QStringLiteral(": Failed to start/stop TurnCredentialsDispatcher"), error);
    }
    // The state is read again because it may have changed during the awaits; a copy taken earlier
    // would overwrite that change.
    VoIPSettingsState next = state();
    next.useTurn = v;
    next.isRefreshingTurnCredentials = false;
    emitter(std::move(next));
}

QCoro::Task<> VoIPSettingsBloc::_voIPSettingsUpdateTurnModeEvent(VoIPSettingsUpdateTurnModeEvent event, Emitter emitter)
{
    const TurnMode v = event.mode;
    auto write = [v](Settings &s) { s.voIPSettings.turnMode = v; };
    auto show = [v](VoIPSettingsState &st) { st.turnMode = v; };
    co_await updateSetting(QStringLiteral("_voIPSettingsUpdateTurnModeEvent"), emitter, write, show);
}

} // namespace telvana
