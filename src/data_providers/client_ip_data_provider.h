#pragma once

#include "data_providers/service/service_request.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace telvana
{

// The public address the service sees this client at.
class ClientIpDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
    QCoro::Task<std::optional<QString>> getClientIp();
};

} // namespace telvana
