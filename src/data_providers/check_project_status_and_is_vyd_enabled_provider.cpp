/*
 * Asks the QOR back end about a SIP name and project and reduces the answer to one bool. The
 * request method hands readAnswer to the RPC as its reader; being static, that reader depends on
 * nothing but the JSON it is given.
 */
#include "data_providers/check_project_status_and_is_vyd_enabled_provider.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{
constexpr const char *kCheckProjectStatusAndIsVydEnabledProviderTag = "CheckProjectStatusAndIsVydEnabledProvider";
}

bool CheckProjectStatusAndIsVydEnabledProvider::readAnswer(const Json &result)
{
    json::requireObject(result, "result");
    // The checks stop at the first "no", so with newBilling false the later fields are not read.
    if (!json::reqBool(result, "newBilling"))
        return false;
    if (!json::reqBool(result, "vydProductEnabled"))
        return false;
    const QString status = json::optString(result, "projectStatus");
    // These two statuses give false whatever isVydEnabled says; with another status, or none, that
    // last field decides.
    if (status == u"new" || status == u"archive")
        return false;
    return json::reqBool(result, "isVydEnabled");
}

QCoro::Task<bool> CheckProjectStatusAndIsVydEnabledProvider::checkProjectStatusAndIsVydEnabled(
    QString sipName, QString projectId)
{
    log.d(kCheckProjectStatusAndIsVydEnabledProviderTag,
        QStringLiteral("checkProjectStatusAndIsVydEnabled: sipName:%1 projectId:%2").arg(sipName, projectId));
    Json params = Json::object();
    params["sipName"] = sipName.toStdString();
    params["projectId"] = projectId.toStdString();
    co_return co_await service::rpcOperation<bool>(client(), kCheckProjectStatusAndIsVydEnabledProviderTag,
        "checkProjectStatusAndIsVydEnabled", endpoints().qorBackendApi,
        QStringLiteral("checkProjectStatusAndIsVydEnabled"), std::move(params), readAnswer);
}

} // namespace telvana
