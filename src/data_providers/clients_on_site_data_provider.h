#pragma once

#include "data_providers/service/service_request.h"
#include "models/client_on_site.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace telvana
{

// The visitors now on the project's site.
class ClientsOnSiteDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
    QCoro::Task<QList<ClientOnSite>> getClientOnSiteList(qint64 projectId);
};

} // namespace telvana
