#pragma once

#include "data_providers/store_data_provider.h"
#include "models/app_info.h"

#include <QCoroTask>
#include <optional>

namespace telvana
{

// The installed build's information under "app_info"; it stays through sign-out.
class AppInfoDataProvider : public StoreDataProvider
{
public:
    static constexpr const char *storeKey = "app_info";

    using StoreDataProvider::StoreDataProvider;

    std::optional<AppInfo> getAppInfo() const;
    // Completes at once; the store writes in the background.
    QCoro::Task<> setAppInfo(AppInfo appInfo) const;
};

} // namespace telvana
