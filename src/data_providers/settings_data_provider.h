#pragma once

#include "data_providers/store_data_provider.h"
#include "models/settings.h"

#include <optional>

namespace telvana
{

// The settings tree under "settings".
class SettingsDataProvider : public StoreDataProvider
{
public:
    static constexpr const char *storeKey = "settings";

    using StoreDataProvider::StoreDataProvider;

    // Nothing when absent or unreadable.
    std::optional<Settings> getSettings() const;
    // Not awaited.
    void setSettings(const Settings &settings) const;
    void setDefaultSettings() const;
    void clear() const;
};

} // namespace telvana
