/*
 * Asks the back-end by JSON-RPC whether the running build is out of date and returns the severity
 * as text. The reader lambda given to rpcOperation interprets "result", and a failure in sending
 * or reading is logged and rethrown there.
 */
#include "data_providers/qor_version_api_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{
constexpr const char *kQORVersionAPIDataProviderTag = "QORVersionAPIDataProvider";
}

QCoro::Task<QString> QORVersionAPIDataProvider::checkQORVersion(
    QString appName, QString branchName, QString version, QString commitHash, QString platform)
{
    log.d(kQORVersionAPIDataProviderTag,
        QStringLiteral("checkQORVersion: appName:%1 branchName:%2 version:%3 commitHash:%4 platform:%5")
            .arg(appName, branchName, version, commitHash, platform));
    Json params = Json::object();
    params["appName"] = appName.toStdString();
    params["branchName"] = branchName.toStdString();
    params["version"] = version.toStdString();
    params["commitHash"] = commitHash.toStdString();
    params["platform"] = platform.toStdString();
    co_return co_await service::rpcOperation<QString>(client(), kQORVersionAPIDataProviderTag, "checkQORVersion",
        endpoints().qorBackendApi, QStringLiteral("checkVersion"), std::move(params), [](const Json &result) {
            // A plain false means there is no update and becomes "none"; any other result has to
            // be an object with a "severity" string.
            if (result == false)
                return QStringLiteral("none");
            return json::reqString(result, "severity");
        });
}

} // namespace telvana
