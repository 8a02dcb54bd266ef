#pragma once

#include <QtGlobal>
#include <variant>

namespace telvana
{

// Measuring or clearing runs.
struct MediaSettingsLoading {
    bool operator==(const MediaSettingsLoading &) const = default;
};
// The measured cache size and the stored allow-cellular flag.
struct MediaSettingsLoaded {
    qint64 cacheSize = 0;
    bool allowCellular = true;
    bool operator==(const MediaSettingsLoaded &) const = default;
    MediaSettingsLoaded copyWith(bool allow) const { return { cacheSize, allow }; }
};
// Measuring or clearing failed.
struct MediaSettingsError {
    bool operator==(const MediaSettingsError &) const = default;
};

using MediaSettingsState = std::variant<MediaSettingsLoading, MediaSettingsLoaded, MediaSettingsError>;

struct MediaSettingsLoad {
};
struct MediaSettingsClearCache {
};
struct MediaSettingsUpdateAllowCellular {
    bool value = true;
};

using MediaSettingsEvent = std::variant<MediaSettingsLoad, MediaSettingsClearCache, MediaSettingsUpdateAllowCellular>;

} // namespace telvana
