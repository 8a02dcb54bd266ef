#pragma once

#include "data_providers/service/service_request.h"
#include <optional>

#include <QCoroTask>
#include <QString>

namespace telvana {

// The public address the service sees this client at.
class ClientIpDataProvider : public ServiceApiProvider {
public:
    using ServiceApiProvider::ServiceApiProvider;
    QCoro::Task<std::optional<QString>> getClientIp();
};

} // namespace telvana
