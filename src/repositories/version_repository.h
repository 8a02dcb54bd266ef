#pragma once

#include "data_providers/app_info_data_provider.h"
#include "data_providers/qor_version_api_data_provider.h"

#include <QCoroTask>
#include <memory>

namespace telvana
{

// Asks the service how current the stored build is.
class VersionRepository
{
public:
    VersionRepository(std::unique_ptr<AppInfoDataProvider> appInfo, std::unique_ptr<QORVersionAPIDataProvider> version);
    ~VersionRepository();

    // The service's severity text. Throws without stored build information.
    QCoro::Task<QString> checkVersion();

private:
    std::unique_ptr<AppInfoDataProvider> m_appInfo;
    std::unique_ptr<QORVersionAPIDataProvider> m_version;
};

} // namespace telvana
