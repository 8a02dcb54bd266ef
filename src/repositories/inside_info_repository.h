#pragma once

#include "data_providers/inside_info_api_data_provider.h"
#include "data_providers/settings_data_provider.h"
#include "models/crm_entity.h"
#include "models/settings.h"
#include "repositories/mini_crm_repository.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace telvana
{

// Who is calling: the caller's data from the project's CRM (external or the built-in
// mini-CRM) and the visitor insight of a site client.
class InsideInfoRepository : public MiniCrmRepository
{
public:
    using SettingsReader = std::function<std::optional<Settings>()>;
    // Through the settings data provider of the local store.
    static SettingsReader settingsOf(std::shared_ptr<const SettingsDataProvider> provider)
    {
        return [provider] { return provider->getSettings(); };
    }

    InsideInfoRepository(StoredUserAccess users, SettingsReader settings,
        std::shared_ptr<InsideInfoAPIDataProvider> insideInfo, std::shared_ptr<MiniCrmAPIDataProvider> miniCrm,
        Clock clock = {});

    QCoro::Task<CRMCallData> getCallerDataFromCRM(QString number, std::optional<QString> id = std::nullopt,
        std::optional<QString> leadId = std::nullopt, std::optional<QString> externalId = std::nullopt);
    QCoro::Task<InsideInfo> getQORInsideInfo(QString clientId);
    using CRMEntities = std::pair<std::optional<QList<CRMEntity>>, std::optional<QString>>;
    // None, without a request, when the project has no external CRM.
    QCoro::Task<std::optional<CRMEntities>> getCRMEntity(QString number);

private:
    SettingsReader m_settings;
    std::shared_ptr<InsideInfoAPIDataProvider> m_insideInfo;
};

} // namespace telvana
