#pragma once

#include "data_providers/service/service_request.h"
#include "models/missed_call.h"
#include "models/my_call.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <functional>

namespace telvana
{

// The employee's own calls (REST call records) and the project's missed calls (reports).
class CallHistoryDataProvider : public APIDataProvider
{
public:
    using Clock = std::function<QDateTime()>; // local now
    explicit CallHistoryDataProvider(
        std::unique_ptr<ApiClient> client = {}, ApiEndpoints endpoints = ApiEndpoints::fromEnv(), Clock clock = {});

    // The local date daysPeriod times 86,400 seconds before now, "yyyy-MM-dd".
    QString getDateFrom(int daysPeriod) const;

    QCoro::Task<QList<MyCall>> getMyCallList(
        QString periodInDays, QString callsLimit, QString extensionNumber, QString kongAuthKey);
    QCoro::Task<QList<MissedCall>> getMissedCallList(
        QString periodInDays, QString callsLimit, qint64 projectId, qint64 userId, QString apikey);

private:
    Clock m_clock;
};

} // namespace telvana
