/*
 * Reads and stores one AppInfo through the provider it owns; reading is a direct call, while
 * writing runs as a coroutine nobody awaits.
 */
#include "repositories/app_info_repository.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{

QCoro::Task<> storeDetached(const AppInfoDataProvider *provider, AppInfo appInfo)
{
    // Nobody awaits this task, so a failure not caught here would go unseen; it ends in the log
    // instead.
    try {
        co_await provider->setAppInfo(std::move(appInfo));
    } catch (const std::exception &error) {
        log.e("AppInfoRepository", QStringLiteral("setAppInfo"), error);
    }
}

} // namespace

AppInfoRepository::AppInfoRepository(std::unique_ptr<AppInfoDataProvider> provider)
    : m_provider(std::move(provider))
{
}

AppInfoRepository::~AppInfoRepository() = default;

std::optional<AppInfo> AppInfoRepository::getAppInfo() const
{
    return m_provider->getAppInfo();
}

void AppInfoRepository::setAppInfo(const AppInfo &appInfo)
{
    storeDetached(m_provider.get(), appInfo);
}

} // namespace telvana
