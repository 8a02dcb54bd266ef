/*
 * Loads and saves the settings tree as JSON under one key of the local store. Reads are
 * synchronous, while writes and removals are started through the base class and not waited for, so
 * their failures reach the log and not the caller.
 */
#include "data_providers/settings_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

std::optional<Settings> SettingsDataProvider::getSettings() const
{
    log.d(this, QStringLiteral("getSettings"));
    try {
        const std::optional<Json> stored = storage().get(QString::fromLatin1(storeKey));
        if (!stored)
            return std::nullopt;
        return Settings::fromJson(*stored);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("getSettings"), error);
    } catch (...) {
        log.e(this, QStringLiteral("getSettings"), "unknown failure");
    }
    // Failures end here after being logged, so a caller cannot tell an unreadable entry from an
    // absent one by the return value.
    return std::nullopt;
}

void SettingsDataProvider::setSettings(const Settings &settings) const
{
    log.d(this, QStringLiteral("setSettings"));
    startSet(QString::fromLatin1(storeKey), settings.toJson());
}

void SettingsDataProvider::setDefaultSettings() const
{
    log.d(this, QStringLiteral("setDefaultSettings"));
    // This replaces the whole stored tree, not just the missing values.
    setSettings(Settings::defaultState());
}

void SettingsDataProvider::clear() const
{
    log.d(this, QStringLiteral("clear"));
    startRemove(QString::fromLatin1(storeKey));
}

} // namespace telvana
