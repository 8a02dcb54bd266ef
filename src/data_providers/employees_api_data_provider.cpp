/*
 * Fetches a project's staff from the version-3 API and puts the signed-in employee at the front.
 * The answer is an object with one employee per key, and the reader sorts its values into two
 * lists that it joins at the end.
 */
#include "data_providers/employees_api_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

QCoro::Task<QList<Employee>> EmployeesAPIDataProvider::getEmployeesList(
    qint64 projectId, QString sip, QString kongAuthKey, qint64 staffId)
{
    constexpr const char *tag = "EmployeesAPIDataProvider";
    log.d(tag,
        QStringLiteral("getEmployeesList: projectId:%1 sipAccount:%2 staffId:%3").arg(projectId).arg(sip).arg(staffId));
    client().setHeaders({ { QStringLiteral("auth-key"), kongAuthKey } });
    Json params = Json::object();
    params["projectId"] = projectId;
    params["sip"] = sip.toStdString();
    co_return co_await service::rpcOperation<QList<Employee>>(client(), tag, "getEmployeesList", endpoints().apiV3,
        QStringLiteral("getProjectStaffList"), std::move(params), [staffId](const Json &result) {
            QList<Employee> mine;
            QList<Employee> others;
            if (result.is_null())
                return others;
            if (!result.is_object())
                throw json::FormatError("result", "expected object, got " + json::typeName(result));
            for (const auto &[key, value] : result.items()) {
                Employee employee;
                try {
                    employee = Employee::fromJson(value, staffId);
                } catch (const json::FormatError &e) {
                    // Adds the employee's key to the error; a single unreadable entry fails the
                    // whole request.
                    throw e.under(key);
                }
                (employee.isCurrentUser ? mine : others) << employee;
            }
            // Each part keeps the order of reading: with staffId 7, entries 3, 7, 9 come out as 7,
            // 3, 9.
            return mine + others;
        });
}

} // namespace telvana
