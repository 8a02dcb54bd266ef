#pragma once

#include "data_providers/service/service_request.h"

#include <QCoroTask>
#include <QString>

namespace telvana
{

// Whether the project is active and its auto-dialer product enabled.
class CheckProjectStatusAndIsVydEnabledProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
    QCoro::Task<bool> checkProjectStatusAndIsVydEnabled(QString sipName, QString projectId);
    static bool readAnswer(const Json &result);
};

} // namespace telvana
