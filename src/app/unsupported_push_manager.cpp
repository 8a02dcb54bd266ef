/*
 * Reports push as unavailable: compliance and initialization are false, and getPushToken()
 * completes with nullopt instead of throwing, so callers must handle a missing token.
 */
#include "app/unsupported_push_manager.h"

#include "app/app_logs.h"

namespace telvana
{

bool UnsupportedPushManager::isPlatformCompliant()
{
    log.w(this, QStringLiteral("isPlatformCompliant"));
    return false;
}

QCoro::Task<bool> UnsupportedPushManager::initialization()
{
    co_return false;
}

QCoro::Task<std::optional<QString>> UnsupportedPushManager::getPushToken()
{
    log.w(this, QStringLiteral("getPushToken"));
    co_return std::nullopt;
}

} // namespace telvana
