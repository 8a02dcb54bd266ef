#pragma once

#include "app/app_lifecycle.h"
#include "bloc/abstract_lifecycle_bloc.h"
#include "bloc/settings/settings_hotkeys/hotkeys_settings_event.h"
#include "bloc/settings/settings_hotkeys/hotkeys_settings_state.h"

namespace telvana
{

class SettingsRepository;

// The two call hotkey switches. Nothing is registered or unregistered here:
// the hotkey service reads the stored flags at every key press.
class HotkeysSettingsBloc : public AbstractLifecycleBloc<HotkeysSettingsEvent, HotkeysSettingsState>
{
public:
    explicit HotkeysSettingsBloc(SettingsRepository &repository, LifecycleListenerRegistry &lifecycle = appLifecycle());

private:
    QCoro::Task<> _onSettingsHotkeysLoadEvent(SettingsHotkeysLoad event, Emitter emitter);
    QCoro::Task<> _onSettingsHotkeysToggleAcceptCallEvent(SettingsHotkeysToggleAcceptCallEvent event, Emitter emitter);
    QCoro::Task<> _onSettingsHotkeysToggleDeclineEndCallEvent(
        SettingsHotkeysToggleDeclineEndCallEvent event, Emitter emitter);

    SettingsRepository &m_repository;
};

} // namespace telvana
