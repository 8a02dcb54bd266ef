#pragma once

#include "data_providers/mini_crm_api_data_provider.h"
#include "repositories/stored_user_access.h"

#include <QCoroTask>
#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// Keeps the mini-CRM token of the stored user fresh and offers the client operations.
class MiniCrmRepository
{
public:
    using Clock = std::function<QDateTime()>; // local now
    MiniCrmRepository(StoredUserAccess users, std::shared_ptr<MiniCrmAPIDataProvider> miniCrm, Clock clock = {});
    virtual ~MiniCrmRepository();
    MiniCrmRepository(const MiniCrmRepository &) = delete;
    MiniCrmRepository &operator=(const MiniCrmRepository &) = delete;

    // The stored user, with a token renewed once less than a whole minute of it is left.
    QCoro::Task<User> refreshUser();
    QCoro::Task<User> refreshAccess();
    QCoro::Task<MiniCrmAccess> getAccess();
    QCoro::Task<ClientsData> getClientsList(QString search);
    QCoro::Task<Client> saveClient(
        QList<TextFieldData> contactDirections, std::optional<QString> clientId, QString fullName);
    QCoro::Task<Client> getClientById(QString clientId);

    // Whole minutes (truncated) from now until `expired`; throws when it does not parse.
    static qint64 minutesLeft(const QString &expired, const QDateTime &now);

protected:
    // The stored user; NullValueError when there is none.
    User storedUser() const;
    const StoredUserAccess &users() const { return m_users; }
    MiniCrmAPIDataProvider &miniCrm() const { return *m_miniCrm; }
    QDateTime now() const { return m_clock(); }

private:
    StoredUserAccess m_users;
    std::shared_ptr<MiniCrmAPIDataProvider> m_miniCrm;
    Clock m_clock;
};

} // namespace telvana
