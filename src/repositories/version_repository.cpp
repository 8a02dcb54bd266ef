#include "repositories/version_repository.h"

#include <stdexcept>

namespace telvana
{

VersionRepository::VersionRepository(
    std::unique_ptr<AppInfoDataProvider> appInfo, std::unique_ptr<QORVersionAPIDataProvider> version)
    : m_appInfo(std::move(appInfo))
    , m_version(std::move(version))
{
}

VersionRepository::~VersionRepository() = default;

QCoro::Task<QString> VersionRepository::checkVersion()
{
    const std::optional<AppInfo> info = m_appInfo->getAppInfo();
    if (!info)
        throw std::runtime_error("VersionRepository:checkVersion: no stored app info");
    co_return co_await m_version->checkQORVersion(
        info->name, info->branch, info->version, info->commit, info->platform);
}

} // namespace telvana
