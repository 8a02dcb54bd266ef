#pragma once

#include "data_providers/service/service_request.h"
#include "models/settings.h"

#include <QCoroTask>
#include <QString>

namespace telvana
{

// The cloud copy of the employee's settings.
class CloudSettingsDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;
    QCoro::Task<bool> saveSettingsToCloud(QString login, Settings settings);
};

} // namespace telvana
