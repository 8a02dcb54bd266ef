/*
 * Declares a provider without state of its own; its constructors, client and endpoints come from
 * APIDataProvider.
 */
#pragma once

#include "data_providers/service/service_request.h"
#include "models/custom_status.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace telvana
{

// The project's custom presence statuses.
class CustomStatusDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
    // A coroutine: the list is available only once awaited.
    QCoro::Task<QList<CustomStatus>> getCustomStatusesList(qint64 projectId);
};

} // namespace telvana
