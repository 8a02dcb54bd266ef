/*
 * Looks up who a caller or site client is. For caller data it refreshes the user and lets that
 * user's crmIntegrationExists flag choose between the external CRM and the mini-CRM; the entity
 * lookup uses the external one or returns nothing. The insight request works from the stored user,
 * without a refresh, and takes its period and session limit from the settings.
 */
#include "repositories/inside_info_repository.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{
constexpr const char *kInsideInfoRepositoryTag = "InsideInfoRepository";
}

InsideInfoRepository::InsideInfoRepository(StoredUserAccess users, SettingsReader settings,
    std::shared_ptr<InsideInfoAPIDataProvider> insideInfo, std::shared_ptr<MiniCrmAPIDataProvider> miniCrm, Clock clock)
    : MiniCrmRepository(std::move(users), std::move(miniCrm), std::move(clock))
    , m_settings(std::move(settings))
    , m_insideInfo(std::move(insideInfo))
{
}

QCoro::Task<CRMCallData> InsideInfoRepository::getCallerDataFromCRM(
    QString number, std::optional<QString> id, std::optional<QString> leadId, std::optional<QString> externalId)
{
    const QString none = QStringLiteral("null");
    log.d(kInsideInfoRepositoryTag,
        QStringLiteral("getCallerDataFromCRM: number:%1 id:%2 leadId:%3 externalId:%4")
            .arg(number, id.value_or(none), leadId.value_or(none), externalId.value_or(none)));
    const User user = co_await refreshUser();
    // Each branch uses a different part of the arguments: the external CRM gets leadId and
    // externalId, with a null QString for an absent one, and the mini-CRM gets id. The flag comes
    // from the refreshed user, not from an earlier copy.
    if (user.crmIntegrationExists) {
        co_return co_await m_insideInfo->getCallerDataFromCRM(
            QString::number(user.id), number, leadId.value_or(QString()), externalId.value_or(QString()));
    }
    co_return co_await miniCrm().getCallerDataFromMiniCRM(user, number, id);
}

QCoro::Task<InsideInfo> InsideInfoRepository::getQORInsideInfo(QString clientId)
{
    log.d(kInsideInfoRepositoryTag, QStringLiteral("getQORInsideInfo: clientId:%1").arg(clientId));
    const User user = storedUser();
    // A missing reader and missing settings end in the same NullValueError.
    const std::optional<Settings> settings = m_settings ? m_settings() : std::nullopt;
    if (!settings)
        throw NullValueError(QStringLiteral("settings"));
    co_return co_await m_insideInfo->getQORInsideInfoData(QString::number(user.id), clientId,
        settings->vistrelSettings.periodInDays, settings->vistrelSettings.sessionsLimit, user.kongAuthKey);
}

QCoro::Task<std::optional<InsideInfoRepository::CRMEntities>> InsideInfoRepository::getCRMEntity(QString number)
{
    log.d(kInsideInfoRepositoryTag, QStringLiteral("getCRMEntity: number:%1").arg(number));
    const User user = co_await refreshUser();
    if (!user.crmIntegrationExists)
        co_return std::nullopt;
    // This lookup has only the number, so the lead and external ids go as null strings.
    const CRMCallData data
        = co_await m_insideInfo->getCallerDataFromCRM(QString::number(user.id), number, QString(), QString());
    co_return CRMEntities { CRMEntity::listFromCRMCallData(data), data.getClientName() };
}

} // namespace telvana
