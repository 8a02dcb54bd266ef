/*
 * Uploads the employee's settings to the QOR back end under a login, with the platform fixed to
 * "windows", and returns the bool that service::boolResult reads from the answer.
 */
#include "data_providers/cloud_settings_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{
constexpr const char *kCloudSettingsDataProviderTag = "CloudSettingsDataProvider";
}

QCoro::Task<bool> CloudSettingsDataProvider::saveSettingsToCloud(QString login, Settings settings)
{
    log.d(kCloudSettingsDataProviderTag, QStringLiteral("saveSettingsToCloud: login:%1 platform:windows").arg(login));
    Json params = Json::object();
    params["login"] = login.toStdString();
    params["platform"] = "windows";
    // The settings travel as one Base64 text, so the language is also sent as a field of its own.
    params["settings"] = settings.toBase64().toStdString();
    params["lang"] = settings.applicationSettings.lang.toStdString();
    co_return co_await service::rpcOperation<bool>(client(), kCloudSettingsDataProviderTag, "saveSettingsToCloud",
        endpoints().qorBackendApi, QStringLiteral("saveSettings"), std::move(params), service::boolResult);
}

} // namespace telvana
