#pragma once

#include "data_providers/service/service_request.h"


#include <QCoroTask>
#include <QString>

namespace telvana {

// Whether the project is active and its auto-dialer product enabled.
class CheckProjectStatusAndIsVydEnabledProvider : public ServiceApiProvider {
public:
    using ServiceApiProvider::ServiceApiProvider;
    QCoro::Task<bool> checkProjectStatusAndIsVydEnabled(QString sipName, QString projectId);
    static bool readAnswer(const Json &result);
};

} // namespace telvana
