#pragma once

#include "data_providers/service/service_request.h"
#include "models/crm_call_data.h"
#include "models/inside_info.h"

#include <QCoroTask>

namespace telvana
{

// Caller data from the project's external CRM and the visitor insight of a site client.
class InsideInfoAPIDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;

    QCoro::Task<CRMCallData> getCallerDataFromCRM(QString projectId, QString number, QString leadId, QString contactId);
    // The insight answer "error" with code 32404 means "no data": an empty insight.
    QCoro::Task<InsideInfo> getQORInsideInfoData(
        QString projectId, QString clientId, QString periodInDays, QString allSessionsLimit, QString apikey);
};

} // namespace telvana
