#pragma once

#include "data_providers/service/service_request.h"
#include "models/client.h"
#include "models/clients_data.h"
#include "models/crm_call_data.h"
#include "models/mini_crm_access.h"
#include "models/text_field_data.h"
#include "models/user.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace telvana
{

// The project's built-in mini-CRM (REST, JSON-LD). Every request but the token
// request carries the bearer token and the project id; the headers stay on this
// provider's client.
class MiniCrmAPIDataProvider : public APIDataProvider
{
public:
    using Clock = std::function<QDateTime()>; // local now
    explicit MiniCrmAPIDataProvider(
        std::unique_ptr<ApiClient> client = {}, ApiEndpoints endpoints = ApiEndpoints::fromEnv(), Clock clock = {});

    static constexpr int tokenLifetimeSeconds = 3600;
    static QString expiryFormat() { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }

    QCoro::Task<MiniCrmAccess> getAccess(QString userId, QString apiToken);
    QCoro::Task<ClientsData> getClientsList(qint64 page, QString search, User user);
    QCoro::Task<Client> getClientById(QString clientId, User user);
    QCoro::Task<Client> saveClient(
        User user, QList<TextFieldData> contactDirections, std::optional<QString> clientId, QString fullName);
    QCoro::Task<> removeClientContact(User user, QString contactId);
    QCoro::Task<CRMCallData> getCallerDataFromMiniCRM(User user, QString number, std::optional<QString> id);

private:
    void putAuthHeaders(const User &user);
    QString address(const QString &pathAndQuery) const;
    Clock m_clock;
};

} // namespace telvana
