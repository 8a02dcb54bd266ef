#pragma once

#include "data_providers/service/service_request.h"

#include <QCoroTask>
#include <QString>

namespace telvana
{

// The check for a newer build: none, or the severity of the update.
class QORVersionAPIDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
    QCoro::Task<QString> checkQORVersion(
        QString appName, QString branchName, QString version, QString commitHash, QString platform);
};

} // namespace telvana
