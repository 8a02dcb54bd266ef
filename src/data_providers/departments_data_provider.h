/*
 * Declares a provider that adds one request to APIDataProvider and keeps no fields of its own.
 */
#pragma once

#include "data_providers/service/service_request.h"
#include "models/department.h"

#include <QCoroTask>
#include <QList>

namespace telvana
{

// The project's departments (version-3 API).
class DepartmentsDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
    // The key goes into a request header, the other two into the parameters.
    QCoro::Task<QList<Department>> getDepartmentsList(qint64 projectId, QString sip, QString kongAuthKey);
};

} // namespace telvana
