#pragma once

#include "data_providers/service/service_request.h"


#include <QCoroTask>
#include <QString>

namespace telvana {

// The call-statistics flag of the employee's SIP account.
class CallStatisticDataProvider : public ServiceApiProvider {
public:
    using ServiceApiProvider::ServiceApiProvider;
    QCoro::Task<bool> setQORCallStatisticRedis(QString sip, QString projectId);
};

} // namespace telvana
