/*
 * Converts a stored user whose "appStatus" is an integer into the form with a status object.
 * migrateOldUserJson() works on a copy, replaces that one member through appStatusFromInt() and
 * hands the result to the writer. A converted map no longer holds an integer there, so running the
 * migration again changes and writes nothing.
 */
#include "services/helpers/migration_helper.h"

namespace telvana
{

namespace
{
QString typeOf(const Json &value)
{
    return QString::fromStdString(json::typeName(value));
}
} // namespace

bool MigrationHelper::isMigrationNeeded(const Json &data)
{
    if (!data.is_object())
        return false;
    const auto status = data.find("appStatus");
    return status != data.end() && status->is_number_integer();
}

Json MigrationHelper::appStatusFromInt(qint64 n)
{
    Json status = Json::object();
    // The old number is kept as the id even where the name is a general one: 7 becomes id 7,
    // "Custom", "unlimited", and -1 becomes id -1, "Online" with a null timer.
    status["id"] = n;
    switch (n) {
    case 0:
        status["name"] = "Online";
        status["dndTimerValue"] = nullptr;
        break;
    case 1:
        status["name"] = "Do not disturb (1h)";
        status["dndTimerValue"] = "oneHour";
        break;
    case 2:
        status["name"] = "Do not disturb (1d)";
        status["dndTimerValue"] = "oneDay";
        break;
    case 3:
        status["name"] = "Do not disturb";
        status["dndTimerValue"] = "unlimited";
        break;
    default:
        if (n >= 4) {
            status["name"] = "Custom";
            status["dndTimerValue"] = "unlimited";
        } else {
            status["name"] = "Online";
            status["dndTimerValue"] = nullptr;
        }
        break;
    }
    return status;
}

std::optional<Json> MigrationHelper::migrateOldUserJson(const Json &data, const StoreWriter &write)
{
    log.d(tag, QStringLiteral("migrateOldUserData: Starting migration with data type: ") + typeOf(data));
    if (!data.is_object()) {
        log.d(tag, QStringLiteral("migrateOldUserData: Data is not Map, returning null"));
        return std::nullopt;
    }
    Json map = data;
    const auto status = map.find("appStatus");
    log.d(tag,
        QStringLiteral("migrateOldUserData: Data is Map, appStatus type: ")
            + (status == map.end() ? QStringLiteral("missing") : typeOf(*status)));
    if (status != map.end() && status->is_number_integer()) {
        // The JSON library keeps signed and unsigned integers apart, and a parsed non-negative
        // number is unsigned; both kinds end up as qint64.
        const qint64 n
            = status->is_number_unsigned() ? static_cast<qint64>(status->get<quint64>()) : status->get<qint64>();
        // Assigns through the iterator into map, so the value is replaced in place and the other
        // members stay untouched.
        log.d(tag, QStringLiteral("migrateOldUserData: Migrating appStatus from int %1 to Map format").arg(n));
        *status = appStatusFromInt(n);
        log.d(tag,
            QStringLiteral("migrateOldUserData: Converted appStatus to: ") + QString::fromStdString(status->dump()));
        // Reached only after a conversion. Without a writer nothing is stored, but the converted
        // map is still returned.
        if (write)
            write(QString::fromLatin1(storeKey), map);
        log.d(tag, QStringLiteral("migrateOldUserData: Successfully migrated and saved user data"));
    }
    return map;
}

} // namespace telvana
