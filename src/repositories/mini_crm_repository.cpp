/*
 * Runs the client calls with a user whose mini-CRM token has been checked first. Such a call
 * awaits refreshUser, which returns the stored user as is while the token has time left and
 * otherwise goes through refreshAccess to getAccess. That fetches a token and writes it into the
 * stored user, which refreshAccess then reads back. The token is kept nowhere else in this class,
 * and errors on the way reach the caller as exceptions.
 */
#include "repositories/mini_crm_repository.h"

#include "app/app_logs.h"

#include <stdexcept>

namespace telvana
{

namespace
{
constexpr const char *kMiniCrmRepositoryTag = "MiniCrmRepository";
}

MiniCrmRepository::MiniCrmRepository(
    StoredUserAccess users, std::shared_ptr<MiniCrmAPIDataProvider> miniCrm, Clock clock)
    : m_users(std::move(users))
    , m_miniCrm(std::move(miniCrm))
    , m_clock(std::move(clock))
{
    // The default argument is an empty function, and calling one would throw, so local system time
    // takes its place.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

MiniCrmRepository::~MiniCrmRepository() = default;

User MiniCrmRepository::storedUser() const
{
    // An unset reader counts as having no user.
    std::optional<User> user = m_users.read ? m_users.read() : std::nullopt;
    if (!user)
        throw NullValueError(QStringLiteral("stored user"));
    return *user;
}

qint64 MiniCrmRepository::minutesLeft(const QString &expired, const QDateTime &now)
{
    const QDateTime at = QDateTime::fromString(expired, MiniCrmAPIDataProvider::expiryFormat());
    if (!at.isValid())
        throw std::invalid_argument("Invalid date format: " + expired.toStdString());
    // With 125 seconds left the result is 2, with 59 it is 0, and 90 seconds past expiry it is -1.
    // refreshUser renews at 0 or below, so a token with 59 seconds left is already replaced.
    return now.secsTo(at) / 60; // truncated towards zero
}

QCoro::Task<User> MiniCrmRepository::refreshUser()
{
    log.d(kMiniCrmRepositoryTag, QStringLiteral("refreshUser"));
    const User user = storedUser();
    if (!user.miniCrmAccess) {
        log.d(kMiniCrmRepositoryTag, QStringLiteral("refreshUser: request a new token"));
        co_return co_await refreshAccess();
    }
    if (minutesLeft(user.miniCrmAccess->expired, now()) > 0)
        co_return user;
    log.d(kMiniCrmRepositoryTag, QStringLiteral("refreshUser: refresh old token"));
    co_return co_await refreshAccess();
}

QCoro::Task<User> MiniCrmRepository::refreshAccess()
{
    log.d(kMiniCrmRepositoryTag, QStringLiteral("refreshAccess"));
    co_await getAccess();
    co_return storedUser();
}

QCoro::Task<MiniCrmAccess> MiniCrmRepository::getAccess()
{
    log.d(kMiniCrmRepositoryTag, QStringLiteral("getAccess"));
    User user = storedUser();
    if (!user.apiToken)
        throw NullValueError(QStringLiteral("apiToken"));
    const MiniCrmAccess access = co_await m_miniCrm->getAccess(QString::number(user.userId), *user.apiToken);
    // The user may have changed while the token was on its way: store on the latest copy.
    User latest = storedUser();
    // Only the token is replaced, so other changes made during the request survive. If the user
    // was removed meanwhile, storedUser has already thrown and nothing is written.
    latest.miniCrmAccess = access;
    if (m_users.write)
        m_users.write(latest);
    co_return access;
}

QCoro::Task<ClientsData> MiniCrmRepository::getClientsList(QString search)
{
    log.d(kMiniCrmRepositoryTag, QStringLiteral("getClientsList: search:%1 page:1").arg(search));
    const User user = co_await refreshUser();
    // Only page 1 is requested, whatever the search.
    co_return co_await m_miniCrm->getClientsList(1, search, user);
}

QCoro::Task<Client> MiniCrmRepository::saveClient(
    QList<TextFieldData> contactDirections, std::optional<QString> clientId, QString fullName)
{
    log.d(kMiniCrmRepositoryTag,
        QStringLiteral("saveClient: clientId:%1 fullName:%2").arg(clientId.value_or(QStringLiteral("null")), fullName));
    const User user = co_await refreshUser();
    co_return co_await m_miniCrm->saveClient(user, contactDirections, clientId, fullName);
}

QCoro::Task<Client> MiniCrmRepository::getClientById(QString clientId)
{
    log.d(kMiniCrmRepositoryTag, QStringLiteral("getClientById: clientId:%1").arg(clientId));
    const User user = co_await refreshUser();
    co_return co_await m_miniCrm->getClientById(clientId, user);
}

} // namespace telvana
