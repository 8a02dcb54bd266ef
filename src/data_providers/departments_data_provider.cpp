/*
 * Fetches the department list that the version-3 API returns for a project and SIP account,
 * sending the key as a header and the rest as RPC parameters.
 */
#include "data_providers/departments_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

QCoro::Task<QList<Department>> DepartmentsDataProvider::getDepartmentsList(
    qint64 projectId, QString sip, QString kongAuthKey)
{
    constexpr const char *tag = "DepartmentsDataProvider";
    log.d(tag, QStringLiteral("getDepartmentsList: projectId:%1 sipAccount:%2").arg(projectId).arg(sip));
    // Set before the RPC, because the request goes out through this same client.
    client().setHeaders({ { QStringLiteral("auth-key"), kongAuthKey } });
    Json params = Json::object();
    params["projectId"] = projectId;
    params["sip"] = sip.toStdString();
    co_return co_await service::rpcOperation<QList<Department>>(client(), tag, "getDepartmentsList", endpoints().apiV3,
        QStringLiteral("getDepartments"), std::move(params), [](const Json &result) {
            // A null answer means no departments and gives an empty list, not a format error.
            if (result.is_null())
                return QList<Department>();
            return json::readList<Department>(result, Department::fromJson);
        });
}

} // namespace telvana
