#pragma once

#include "data_providers/service/service_request.h"
#include "models/custom_status.h"
#include <QList>

#include <QCoroTask>
#include <QString>

namespace telvana {

// The project's custom presence statuses.
class CustomStatusDataProvider : public ServiceApiProvider {
public:
    using ServiceApiProvider::ServiceApiProvider;
    QCoro::Task<QList<CustomStatus>> getCustomStatusesList(qint64 projectId);
};

} // namespace telvana
