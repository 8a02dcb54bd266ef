#include "repositories/turn_credentials_backend_adapter.h"

#include <stdexcept>

namespace telvana
{

TurnCredentialsBackendAdapter::TurnCredentialsBackendAdapter(
    std::shared_ptr<AuthenticationRepository> authentication, std::shared_ptr<UserRepository> user)
    : m_authentication(std::move(authentication))
    , m_user(std::move(user))
{
}

std::optional<TurnCredentialsBackend::StoredUser> TurnCredentialsBackendAdapter::readUser()
{
    const std::optional<User> user = m_user->getUser();
    if (!user)
        return std::nullopt;
    return StoredUser { user->username, user->getUserNameForLogin(), user->password, loginTypeName(user->loginType),
        user->turnTtl };
}

QCoro::Task<Json> TurnCredentialsBackendAdapter::requestTurnCredentials(
    const QString &loginName, const QString &password, const QString &loginType)
{
    const std::optional<LoginType> type = loginTypeFromName(loginType);
    if (!type)
        throw std::invalid_argument("requestTurnCredentials: unknown login type");
    co_return co_await m_authentication->getTurnCredentials(loginName, password, *type);
}

bool TurnCredentialsBackendAdapter::storeTurnCredentials(const Json &answer)
{
    std::optional<User> user = m_user->getUser();
    if (!user)
        return false;
    const auto member = [&answer](const char *key) -> const Json * {
        if (!answer.is_object() || !answer.contains(key) || answer.at(key).is_null())
            return nullptr;
        return &answer.at(key);
    };
    const Json *ttl = member("turnTtl");
    const Json *password = member("turnPassword");
    const Json *servers = member("turnServers");
    user->turnTtl = ttl ? std::optional<qint64>(ttl->get<qint64>()) : std::nullopt;
    user->turnPassword
        = password ? std::optional<QString>(QString::fromStdString(password->get<std::string>())) : std::nullopt;
    if (servers) {
        QList<QString> list;
        for (const Json &server : *servers)
            list.append(QString::fromStdString(server.get<std::string>()));
        user->turnServers = list;
    } else {
        user->turnServers = std::nullopt;
    }
    m_user->setUser(*user);
    return true;
}

} // namespace telvana
