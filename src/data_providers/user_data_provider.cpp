/*
 * Keeps the signed-in user as JSON under one key of the local store. A read is synchronous but may
 * start a background write when the entry still has the old form; saving and clearing are also
 * started without waiting.
 */
#include "data_providers/user_data_provider.h"

#include "app/app_logs.h"
#include "services/helpers/migration_helper.h"

namespace telvana
{

std::optional<User> UserDataProvider::getUser() const
{
    log.d(this, QStringLiteral("getUser"));
    try {
        const std::optional<Json> stored = storage().get(QString::fromLatin1(storeKey));
        // An entry that is not a JSON object counts as no user, and this is not logged.
        if (!stored || !stored->is_object())
            return std::nullopt;
        if (MigrationHelper::isMigrationNeeded(*stored)) {
            log.d(this, QStringLiteral("getUser: Detected old int format for appStatus, migrating..."));
            // The callback only starts the write, so the migrated user is returned before the new
            // form is known to be stored.
            return MigrationHelper::migrateOldUserData<User>(
                *stored, [this](const QString &key, const Json &value) { startSet(key, value); });
        }
        return User::fromJson(*stored);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("getUser"), error);
    } catch (...) {
        log.e(this, QStringLiteral("getUser"), "unknown failure");
    }
    return std::nullopt;
}

void UserDataProvider::setUser(const User &user) const
{
    log.d(this, QStringLiteral("setUser"));
    startSet(QString::fromLatin1(storeKey), user.toJson());
}

void UserDataProvider::clear() const
{
    log.d(this, QStringLiteral("clear"));
    startRemove(QString::fromLatin1(storeKey));
}

} // namespace telvana
