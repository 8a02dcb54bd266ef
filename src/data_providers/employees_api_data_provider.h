#pragma once

#include "data_providers/service/service_request.h"
#include "models/employee.h"

#include <QCoroTask>
#include <QList>

namespace telvana
{

// The project's staff list (version-3 API).
class EmployeesAPIDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
    // The signed-in employee (staffId) first, the others in the answer's order.
    QCoro::Task<QList<Employee>> getEmployeesList(qint64 projectId, QString sip, QString kongAuthKey, qint64 staffId);
};

} // namespace telvana
