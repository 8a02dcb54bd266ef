#pragma once

#include "data_providers/service/service_request.h"

#include <QCoroTask>
#include <QString>

namespace telvana
{

// The call-statistics flag of the employee's SIP account.
class CallStatisticDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
    QCoro::Task<bool> setQORCallStatisticRedis(QString sip, QString projectId);
};

} // namespace telvana
