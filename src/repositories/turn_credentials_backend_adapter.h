#pragma once

#include "repositories/authentication_repository.h"
#include "repositories/user_repository.h"
#include "services/turn_credentials_dispatcher.h"

#include <memory>

namespace telvana
{

// Gives the TURN credential refresher the stored user (user repository) and
// the service's TURN answer (authentication repository).
class TurnCredentialsBackendAdapter : public TurnCredentialsBackend
{
public:
    TurnCredentialsBackendAdapter(
        std::shared_ptr<AuthenticationRepository> authentication, std::shared_ptr<UserRepository> user);

    std::optional<StoredUser> readUser() override;
    QCoro::Task<Json> requestTurnCredentials(
        const QString &loginName, const QString &password, const QString &loginType) override;
    bool storeTurnCredentials(const Json &answer) override;

private:
    std::shared_ptr<AuthenticationRepository> m_authentication;
    std::shared_ptr<UserRepository> m_user;
};

} // namespace telvana
