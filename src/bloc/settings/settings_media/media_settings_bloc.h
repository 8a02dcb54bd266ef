#pragma once

#include "app/app_lifecycle.h"
#include "bloc/abstract_lifecycle_bloc.h"
#include "bloc/settings/settings_media/media_settings_state.h"

namespace telvana
{

class MediaRepository;
class SettingsRepository;

// The messenger's media cache: measured (off the user-interface thread, by
// the media layer) and cleared with every media row.
class MediaSettingsBloc : public AbstractLifecycleBloc<MediaSettingsEvent, MediaSettingsState>
{
public:
    MediaSettingsBloc(
        MediaRepository &media, SettingsRepository &settings, LifecycleListenerRegistry &lifecycle = appLifecycle());

private:
    bool _isLoadedState() const { return std::holds_alternative<MediaSettingsLoaded>(state()); }
    const MediaSettingsLoaded &_loadedState() const { return std::get<MediaSettingsLoaded>(state()); }

    QCoro::Task<> _onLoad(MediaSettingsLoad event, Emitter emitter);
    QCoro::Task<> _onClearCache(MediaSettingsClearCache event, Emitter emitter);
    QCoro::Task<> _onUpdateAllowCellular(MediaSettingsUpdateAllowCellular event, Emitter emitter);

    MediaRepository &m_media;
    SettingsRepository &m_settings;
};

} // namespace telvana
