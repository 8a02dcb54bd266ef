#pragma once

#include "app/app_logs.h"
#include "models/json_read.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace telvana
{

// Brings a stored user of the old form (presence status as a bare integer
// under "appStatus") to the current form (a status object).
class MigrationHelper
{
public:
    // Starts writing a value to the local store under a key; not awaited.
    using StoreWriter = std::function<void(const QString &key, const Json &value)>;

    // True when data is an object whose "appStatus" is an integer.
    static bool isMigrationNeeded(const Json &data);

    // The status object that replaces the old integer n.
    static Json appStatusFromInt(qint64 n);

    // The stored map in its current form: "appStatus" converted when it is an
    // integer, and then written back under "_user" through write; every other
    // member unchanged. Nothing when data is not an object.
    static std::optional<Json> migrateOldUserJson(const Json &data, const StoreWriter &write);

    // Migrates data as above, then builds the user from it with
    // UserRecord::fromJson; nothing when data is not an object or the user
    // cannot be built (the rewritten map stays in the store).
    template <class UserRecord>
    static std::optional<UserRecord> migrateOldUserData(const Json &data, const StoreWriter &write)
    {
        const std::optional<Json> migrated = migrateOldUserJson(data, write);
        if (!migrated)
            return std::nullopt;
        try {
            UserRecord user = UserRecord::fromJson(*migrated);
            log.d(tag, QStringLiteral("migrateOldUserData: Successfully created User from migrated data"));
            return user;
        } catch (const std::exception &error) {
            log.e(tag, QStringLiteral("migrateOldUserData: Failed to create User from migrated data"), error);
        } catch (...) {
            log.e(
                tag, QStringLiteral("migrateOldUserData: Failed to create User from migrated data"), "unknown failure");
        }
        return std::nullopt;
    }

    static constexpr const char *storeKey = "_user";
    static constexpr const char *tag = "MigrationHelper";
};

} // namespace telvana
