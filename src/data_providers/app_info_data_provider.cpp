/*
 * Reads and writes the app information as one JSON value under a fixed key.
 */
#include "data_providers/app_info_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

std::optional<AppInfo> AppInfoDataProvider::getAppInfo() const
{
    log.d(this, QStringLiteral("getAppInfo"));
    try {
        const std::optional<Json> stored = storage().get(QString::fromLatin1(storeKey));
        if (!stored)
            return std::nullopt;
        return AppInfo::fromJson(*stored);
    } catch (const std::exception &error) {
        // A failed read is logged and ends as nullopt, so callers cannot tell it from a value that
        // was never stored.
        log.e(this, QStringLiteral("getAppInfo"), error);
    } catch (...) {
        log.e(this, QStringLiteral("getAppInfo"), "unknown failure");
    }
    return std::nullopt;
}

QCoro::Task<> AppInfoDataProvider::setAppInfo(AppInfo appInfo) const
{
    log.d(this, QStringLiteral("setAppInfo"));
    // The write is started and not awaited, so a finished task does not mean that the value is
    // stored.
    startSet(QString::fromLatin1(storeKey), appInfo.toJson());
    co_return;
}

} // namespace telvana
