/*
 * Builds the JSON parameters for four back-end calls, sends each to the same address through the
 * inherited RPC client and picks the answer out of "result". Sign-in, SIP authorisation and TURN
 * credentials start from one shared set of credential parameters, in which a single timestamp goes
 * both into the digest and next to it. Sign-out sends no credentials. Sign-in lets its exceptions
 * travel to the caller, while the other three run inside guarded.
 */
#include "data_providers/authentication_api_data_provider.h"

#include "app/app_logs.h"
#include "app/env.h"
#include "app/log_mask.h"
#include "services/helpers/crypto_helper.h"

#include <stdexcept>

namespace telvana
{

namespace
{

std::string text(const QString &value)
{
    return value.toStdString();
}

Json textList(const QList<QString> &values)
{
    Json list = Json::array();
    for (const QString &value : values)
        list.push_back(text(value));
    return list;
}

bool qualifies(const Account &account)
{
    return account.qorProductEnabled && !account.sipForQor.isEmpty();
}

QString platformName()
{
    return Env::servicePlatformName();
}

// With an identity provider's sign-in the login is the provider's one-time code.
QString loggedLogin(const QString &login, LoginType loginType)
{
    return loginType == LoginType::credentials ? login : LogMask::mask;
}

} // namespace

QString AuthenticationAPIDataProvider::passwordDigest(
    const QString &login, const QString &password, LoginType loginType, const QString &realm, const QString &timestamp)
{
    // The digest for a plain SIP login also covers the login and the realm; the other one covers
    // password and timestamp only. "1001" typed as credentials takes the first path, "user@host"
    // the second, and "1001" with any other login type the second too.
    if (!login.contains(QLatin1Char('@')) && loginType == LoginType::credentials)
        return getSIPEncodedPassword(login, password, realm, timestamp);
    return getPAEncodedPassword(password, timestamp);
}

QList<Account> AuthenticationAPIDataProvider::orderAccounts(QList<Account> accounts)
{
    for (qsizetype i = 1; i < accounts.size(); ++i) {
        if (!qualifies(accounts[i]))
            continue;
        qsizetype position = i;
        // The comparison is strict, so accounts with equal hosts keep their order. Qualifying
        // hosts a, c, b become c, a, b at i = 1 and c, b, a at i = 2. An account that does not
        // qualify still counts as a neighbour: a greater host on it stops the walk.
        while (position > 0 && accounts[position - 1].host < accounts[i].host)
            --position;
        if (position != i)
            accounts.move(i, position);
    }
    return accounts;
}

Json AuthenticationAPIDataProvider::credentialParams(
    const QString &login, const QString &password, LoginType loginType) const
{
    // Read once: the digest depends on this value, so the timestamp sent beside it has to be the
    // same one.
    const QString timestamp = getTimestamp();
    Json data = Json::object();
    data["login"] = text(login);
    data["password"] = text(passwordDigest(login, password, loginType, endpoints().sipRealm, timestamp));
    Json params = Json::object();
    params["timestamp"] = text(timestamp);
    params["loginType"] = text(loginTypeName(loginType));
    params["data"] = std::move(data);
    return params;
}

QCoro::Task<QList<Account>> AuthenticationAPIDataProvider::login(
    QString login, QString password, LoginType loginType, QString codeVerifier)
{
    log.d(this,
        debugLine(QStringLiteral("login"),
            { { QStringLiteral("username"), loggedLogin(login, loginType) },
                { QStringLiteral("platform"), platformName() } }));
    // No guarded block here: the caller (the authentication repository) maps failures.
    Json params = credentialParams(login, password, loginType);
    // The verifier joins the login and the digest inside "data"; without one the key is left out
    // instead of being sent empty.
    if (!codeVerifier.isEmpty())
        params["data"]["codeVerifier"] = text(codeVerifier);
    params["platform"] = text(platformName());
    const ApiResponse response = co_await client().rpc(
        QStringLiteral("qorApplicationGetSips"), QUrl(endpoints().qorBackendApi), std::move(params));
    QList<Account> accounts;
    // A missing "result" throws here and reaches the caller, while an empty array gives an empty
    // list.
    for (const Json &item : response.data().at("result"))
        accounts.append(Account::fromJson(item));
    co_return orderAccounts(std::move(accounts));
}

QCoro::Task<QString> AuthenticationAPIDataProvider::authSips(QString login, QString password, QList<QString> sips,
    LoginType loginType, qint64 projectId, std::optional<QString> vrokId)
{
    log.d(this,
        debugLine(QStringLiteral("authSips"),
            { { QStringLiteral("username"), loggedLogin(login, loginType) },
                { QStringLiteral("projectId"), QString::number(projectId) },
                { QStringLiteral("vrokId"), vrokId.value_or(QStringLiteral("null")) } }));
    // The lambda may capture by reference because the parameters are held by value in this
    // coroutine's frame, which stays suspended until guarded completes.
    co_return co_await guarded<QString>(QStringLiteral("authSips"), [&]() -> QCoro::Task<QString> {
        const Json credentials = credentialParams(login, password, loginType);
        Json params = Json::object();
        params["timestamp"] = credentials.at("timestamp");
        params["loginType"] = credentials.at("loginType");
        params["sips"] = textList(sips);
        params["platform"] = text(platformName());
        params["data"] = credentials.at("data");
        const ApiResponse response = co_await client().rpc(
            QStringLiteral("qorApplicationAuthSips"), QUrl(endpoints().qorBackendApi), std::move(params));
        const Json &result = response.data().at("result");
        // An empty array gets a message of its own; a result that is no array fails in at(0) below
        // with a type error.
        if (result.is_array() && result.empty())
            throw std::runtime_error("authSips: empty result");
        // One password is returned however many SIP names were sent: the first element's.
        co_return QString::fromStdString(result.at(0).at("qorPassword").get<std::string>());
    });
}

QCoro::Task<Json> AuthenticationAPIDataProvider::getTurnCredentials(
    QString login, QString password, LoginType loginType)
{
    log.d(this,
        debugLine(QStringLiteral("getTurnCredentials"),
            { { QStringLiteral("username"), loggedLogin(login, loginType) },
                { QStringLiteral("platform"), platformName() } }));
    co_return co_await guarded<Json>(QStringLiteral("getTurnCredentials"), [&]() -> QCoro::Task<Json> {
        Json params = credentialParams(login, password, loginType);
        params["platform"] = text(platformName());
        const ApiResponse response
            = co_await client().rpc(QStringLiteral("getTurnCreds"), QUrl(endpoints().qorBackendApi), std::move(params));
        const Json &result = response.data().at("result");
        // Null, an object and an empty array all end here; the message carries the JSON type name,
        // which is "array" for the empty one.
        if (!result.is_array() || result.empty())
            throw std::runtime_error(
                "Unexpected result format from getTurnCredentials: " + std::string(result.type_name()));
        // A first element that is not a map is a type mismatch of the answer.
        (void)result.at(0).get_ref<const Json::object_t &>();
        co_return result.at(0);
    });
}

QCoro::Task<bool> AuthenticationAPIDataProvider::logout(QList<QString> sips, qint64 projectId)
{
    log.d(this, debugLine(QStringLiteral("logout"), { { QStringLiteral("projectId"), QString::number(projectId) } }));
    co_return co_await guarded<bool>(QStringLiteral("logout"), [&]() -> QCoro::Task<bool> {
        Json params = Json::object();
        params["sips"] = textList(sips);
        params["projectId"] = projectId;
        const ApiResponse response = co_await client().rpc(
            QStringLiteral("qorApplicationLogout"), QUrl(endpoints().qorBackendApi), std::move(params));
        // A missing key or a value that is not a boolean throws inside guarded; it is not read as
        // false.
        co_return response.data().at("result").at("logout").get<bool>();
    });
}

} // namespace telvana
