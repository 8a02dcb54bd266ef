/*
 * Loads the two hotkey switches from the stored settings, writes each change back, and supplies
 * the label and key combination shown for an action. The object starts in the loading state, and
 * toggles are ignored until a load has produced a loaded one. A toggle changes one flag in a
 * freshly read tree, stores the tree and only then emits, so the shown state follows the stored
 * one.
 */
#include "bloc/settings/settings_hotkeys/hotkeys_settings_bloc.h"

#include "repositories/settings_repository.h"
#include "services/localization.h"

namespace telvana
{

const char *hotkeysSettingsActionLabel(HotkeysSettingsAction action)
{
    // Without a default case, compilers can warn about an action that is not listed. The last case
    // leaves the switch, so the final return covers every remaining path.
    switch (action) {
    case HotkeysSettingsAction::answerCall:
        return "Answer call";
    case HotkeysSettingsAction::declineEndCall:
        break;
    }
    return "Decline / End call";
}

QString hotkeysSettingsActionCombination(HotkeysSettingsAction action)
{
    switch (action) {
    case HotkeysSettingsAction::answerCall:
        // The whole combination is the translation key here. For the other action only "Ctrl" is
        // translated: were it rendered as "Strg", the result would be "Strg+Shift+D".
        return translate(QStringLiteral("Ctrl+Shift+A"));
    case HotkeysSettingsAction::declineEndCall:
        break;
    }
    return translate(QStringLiteral("Ctrl")) + QStringLiteral("+Shift+D");
}

HotkeysSettingsBloc::HotkeysSettingsBloc(SettingsRepository &repository, LifecycleListenerRegistry &lifecycle)
    : AbstractLifecycleBloc(SettingsHotkeysLoadingState {}, lifecycle)
    , m_repository(repository)
{
    on<SettingsHotkeysLoad>(&HotkeysSettingsBloc::_onSettingsHotkeysLoadEvent);
    on<SettingsHotkeysToggleAcceptCallEvent>(&HotkeysSettingsBloc::_onSettingsHotkeysToggleAcceptCallEvent);
    on<SettingsHotkeysToggleDeclineEndCallEvent>(&HotkeysSettingsBloc::_onSettingsHotkeysToggleDeclineEndCallEvent);
}

QCoro::Task<> HotkeysSettingsBloc::_onSettingsHotkeysLoadEvent(SettingsHotkeysLoad, Emitter emitter)
{
    emitter(SettingsHotkeysLoadingState {});
    const HotkeysSettings stored = m_repository.getSettings().hotkeysSettings;
    emitter(SettingsHotkeysLoadedState { stored.isAcceptCallEnabled, stored.isDeclineEndCallEnabled });
    // Nothing is awaited here, so this statement is what makes the function a coroutine.
    co_return;
}

QCoro::Task<> HotkeysSettingsBloc::_onSettingsHotkeysToggleAcceptCallEvent(
    SettingsHotkeysToggleAcceptCallEvent event, Emitter emitter)
{
    const bool value = event.value;
    log.d(this, QStringLiteral("_onSettingsHotkeysToggleAcceptCallEvent"));
    // The pointer refers into the current state, which may be replaced during the co_await. The
    // next state is therefore built as a copy before it.
    const auto *loaded = std::get_if<SettingsHotkeysLoadedState>(&state());
    if (!loaded)
        co_return;
    const SettingsHotkeysLoadedState next = loaded->copyWith(value);
    Settings tree = m_repository.getSettings();
    tree.hotkeysSettings.isAcceptCallEnabled = value;
    co_await m_repository.setSettings(std::move(tree));
    // Not reached when storing throws, so a change that failed to store is not shown.
    emitter(next);
}

QCoro::Task<> HotkeysSettingsBloc::_onSettingsHotkeysToggleDeclineEndCallEvent(
    SettingsHotkeysToggleDeclineEndCallEvent event, Emitter emitter)
{
    const bool value = event.value;
    log.d(this, QStringLiteral("_onSettingsHotkeysToggleDeclineEndCallEvent"));
    const auto *loaded = std::get_if<SettingsHotkeysLoadedState>(&state());
    if (!loaded)
        co_return;
    // The empty first argument leaves the accept-call flag as loaded; the second sets the decline
    // flag.
    const SettingsHotkeysLoadedState next = loaded->copyWith(std::nullopt, value);
    Settings tree = m_repository.getSettings();
    tree.hotkeysSettings.isDeclineEndCallEnabled = value;
    co_await m_repository.setSettings(std::move(tree));
    emitter(next);
}

} // namespace telvana
