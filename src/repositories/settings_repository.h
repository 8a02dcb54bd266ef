#pragma once

#include "data_providers/cloud_settings_data_provider.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "models/settings.h"

#include <QCoroTask>
#include <memory>
#include <optional>

namespace telvana
{

// The stored settings, and their upload to the account's cloud copy. The
// instances of the start-up have neither user provider nor cloud provider.
class SettingsRepository
{
public:
    SettingsRepository(std::shared_ptr<SettingsDataProvider> settings, std::shared_ptr<UserDataProvider> user = {},
        std::unique_ptr<CloudSettingsDataProvider> cloud = {});
    ~SettingsRepository();

    // The stored settings, or the defaults when none are stored or readable.
    Settings getSettings() const;
    // Stores the settings; the write is not awaited.
    QCoro::Task<> setSettings(Settings settings);
    // The cloud provider's answer, or none (no user or cloud provider, no stored user, a failure).
    QCoro::Task<std::optional<bool>> saveSettingsToCloud();

private:
    std::shared_ptr<SettingsDataProvider> m_settings;
    std::shared_ptr<UserDataProvider> m_user;
    std::unique_ptr<CloudSettingsDataProvider> m_cloud;
};

} // namespace telvana
