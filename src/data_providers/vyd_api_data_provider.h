#pragma once

#include "data_providers/service/service_request.h"

#include <QCoroTask>
#include <QString>

namespace telvana
{

// The presence report for the auto-dialer.
class VYDAPIDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
    QCoro::Task<bool> setVydSipStatus(
        QString projectId, QString sip, bool isOnline, std::optional<qint64> customStatusId);
};

} // namespace telvana
