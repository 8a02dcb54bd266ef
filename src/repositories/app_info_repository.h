#pragma once

#include "data_providers/app_info_data_provider.h"
#include "models/app_info.h"

#include <memory>
#include <optional>

namespace telvana
{

// The stored information about the build that last ran.
class AppInfoRepository
{
public:
    explicit AppInfoRepository(std::unique_ptr<AppInfoDataProvider> provider);
    ~AppInfoRepository();

    std::optional<AppInfo> getAppInfo() const;
    // Stores it; returns without waiting for the write.
    void setAppInfo(const AppInfo &appInfo);

private:
    std::unique_ptr<AppInfoDataProvider> m_provider;
};

} // namespace telvana
