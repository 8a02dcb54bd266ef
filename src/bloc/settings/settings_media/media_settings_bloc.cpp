/*
 * Measures and clears the media cache and stores the allow-cellular flag, turning each outcome
 * into a state for the page. Clearing does not compute a new size itself: it queues a load, which
 * measures again.
 */
#include "bloc/settings/settings_media/media_settings_bloc.h"

#include "repositories/media_repository.h"
#include "repositories/settings_repository.h"

namespace telvana
{

MediaSettingsBloc::MediaSettingsBloc(
    MediaRepository &media, SettingsRepository &settings, LifecycleListenerRegistry &lifecycle)
    : AbstractLifecycleBloc(MediaSettingsLoading {}, lifecycle)
    , m_media(media)
    , m_settings(settings)
{
    on<MediaSettingsLoad>(&MediaSettingsBloc::_onLoad);
    on<MediaSettingsClearCache>(&MediaSettingsBloc::_onClearCache);
    on<MediaSettingsUpdateAllowCellular>(&MediaSettingsBloc::_onUpdateAllowCellular);
}

// Emits only the outcome, never a loading state, so a reload from the error page leaves that page
// up until the result is in.
QCoro::Task<> MediaSettingsBloc::_onLoad(MediaSettingsLoad, Emitter emitter)
{
    log.d(this, QStringLiteral("_onLoad"));
    std::optional<MediaSettingsLoaded> loaded;
    try {
        const qint64 size = co_await m_media.getMediaCacheSize();
        loaded = MediaSettingsLoaded { size, m_settings.getSettings().mediaSettings.allowCellular };
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_onLoad"), error);
    }
    if (loaded)
        emitter(*loaded);
    else
        emitter(MediaSettingsError {});
}

QCoro::Task<> MediaSettingsBloc::_onClearCache(MediaSettingsClearCache, Emitter emitter)
{
    log.d(this, QStringLiteral("_onClearCache"));
    emitter(MediaSettingsLoading {});
    bool cleared = false;
    try {
        co_await m_media.removeCachedMedia();
        cleared = true;
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_onClearCache"), error);
    }
    // The loading state emitted above stays until the queued load has measured the emptied cache.
    if (cleared)
        add(MediaSettingsLoad {});
    else
        emitter(MediaSettingsError {});
}

QCoro::Task<> MediaSettingsBloc::_onUpdateAllowCellular(MediaSettingsUpdateAllowCellular event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onUpdateAllowCellular"));
    try {
        // Changes one field in a copy of the whole settings tree, so the other settings are
        // written back as they were read.
        Settings tree = m_settings.getSettings();
        tree.mediaSettings.allowCellular = event.value;
        co_await m_settings.setSettings(std::move(tree));
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_onUpdateAllowCellular"), error);
        co_return;
    }
    // Checked after the await, since the state may have changed meanwhile. While loading or in
    // error nothing is emitted; the next load reads the stored flag.
    if (_isLoadedState())
        emitter(_loadedState().copyWith(event.value));
}

} // namespace telvana
