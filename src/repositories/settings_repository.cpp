/*
 * Reads and writes the local settings and sends them to the cloud under the stored user's name. A
 * failed local read is logged and replaced by the default settings, and a failed upload is logged
 * and gives an empty answer, so callers of these two need not handle standard exceptions.
 */
#include "repositories/settings_repository.h"

#include "app/app_logs.h"

namespace telvana
{

SettingsRepository::SettingsRepository(std::shared_ptr<SettingsDataProvider> settings,
    std::shared_ptr<UserDataProvider> user, std::unique_ptr<CloudSettingsDataProvider> cloud)
    : m_settings(std::move(settings))
    , m_user(std::move(user))
    , m_cloud(std::move(cloud))
{
}

SettingsRepository::~SettingsRepository() = default;

Settings SettingsRepository::getSettings() const
{
    std::optional<Settings> stored;
    try {
        stored = m_settings->getSettings();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("getSettings"), error);
    }
    return stored ? *stored : Settings::defaultState();
}

QCoro::Task<> SettingsRepository::setSettings(Settings settings)
{
    // Not guarded like the read: an exception from the store reaches whoever awaits the task.
    m_settings->setSettings(settings);
    co_return;
}

QCoro::Task<std::optional<bool>> SettingsRepository::saveSettingsToCloud()
{
    if (!m_user || !m_cloud)
        co_return std::nullopt;
    std::optional<bool> answer;
    try {
        const Settings settings = getSettings();
        const std::optional<User> user = m_user->getUser();
        // Thrown to the handler below, so a missing user is logged and ends in an empty answer,
        // just like a failed request.
        if (!user)
            throw std::runtime_error("no stored user");
        answer = co_await m_cloud->saveSettingsToCloud(user->username, settings);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("saveSettingsToCloud"), error);
        answer.reset();
    }
    co_return answer;
}

} // namespace telvana
