/*
 * Talks to the mini-CRM over REST: getAccess trades a user id and API token for a bearer token,
 * and the other calls send that token, taken from the User they are given, to read, save or remove
 * contacts. Each request builds a path, adds the endpoint's base address, awaits the reply and
 * checks it before parsing. putAuthHeaders has to run before each contact request, because the
 * headers live on the shared client and may still be those of another user. Failures of every kind
 * leave through service::rethrowAsApiException.
 */
#include "data_providers/mini_crm_api_data_provider.h"

#include "app/app_logs.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/transformer_helper.h"

namespace telvana
{

namespace
{
constexpr const char *kMiniCrmAPIDataProviderTag = "MiniCrmAPIDataProvider";
}

MiniCrmAPIDataProvider::MiniCrmAPIDataProvider(std::unique_ptr<ApiClient> client, ApiEndpoints endpoints, Clock clock)
    : APIDataProvider(std::move(client), std::move(endpoints))
    , m_clock(std::move(clock))
{
    // Calling an empty std::function throws, so a missing clock is replaced by the system's local
    // time. Passing one in makes the token expiry predictable.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

// No co_await stands between this call and the start of the request in the methods below, so
// another coroutine on the same thread cannot swap the headers in between. Keep the two together.
void MiniCrmAPIDataProvider::putAuthHeaders(const User &user)
{
    const QString token = user.miniCrmAccess ? user.miniCrmAccess->token : QStringLiteral("null");
    client().setHeaders({ { QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token },
        { QStringLiteral("x-project-id"), QString::number(user.id) } });
}

QString MiniCrmAPIDataProvider::address(const QString &pathAndQuery) const
{
    return endpoints().miniCRM + pathAndQuery;
}

QCoro::Task<MiniCrmAccess> MiniCrmAPIDataProvider::getAccess(QString userId, QString apiToken)
{
    log.d(kMiniCrmAPIDataProviderTag, QStringLiteral("getAccess: userId:%1").arg(userId));
    try {
        Json body = Json::object();
        body["id"] = userId.toStdString();
        body["apitoken"] = apiToken.toStdString();
        const ApiResponse response
            = co_await client().post(service::encodedUrl(address(QStringLiteral("/login"))), body);
        service::throwIfError(response);
        service::throwIfMessage(response.data());
        MiniCrmAccess access;
        access.token = json::reqString(response.data(), "token");
        // The expiry is reckoned from the local clock when the reply arrives, not read from the
        // reply: 23:30:00 becomes 00:30:00 of the next day. The text carries no time zone, so it
        // must be compared with local time.
        access.expired = m_clock().addSecs(tokenLifetimeSeconds).toString(expiryFormat());
        co_return access;
    } catch (...) {
        service::rethrowAsApiException(kMiniCrmAPIDataProviderTag, "getAccess", std::current_exception(), true);
    }
}

QCoro::Task<ClientsData> MiniCrmAPIDataProvider::getClientsList(qint64 page, QString search, User user)
{
    log.d(kMiniCrmAPIDataProviderTag,
        QStringLiteral("getClientsList search:%1 itemsPerPage:50 page:%2").arg(search).arg(page));
    try {
        // Page 2 with the search "ann" gives /contacts?itemsPerPage=50&page=2&search=ann; an empty
        // search leaves that parameter out. The text is encoded so that a & in it cannot start
        // another parameter.
        QString path = QStringLiteral("/contacts?itemsPerPage=50&page=%1").arg(page);
        if (!search.isEmpty())
            path += QStringLiteral("&search=") + service::encoded(search);
        putAuthHeaders(user);
        const ApiResponse response = co_await client().get(service::encodedUrl(address(path)));
        service::throwIfError(response);
        service::throwIfMessage(response.data());
        co_return ClientsData::fromHydraPage(response.data(), page);
    } catch (...) {
        service::rethrowAsApiException(kMiniCrmAPIDataProviderTag, "getClientsList", std::current_exception());
    }
}

QCoro::Task<Client> MiniCrmAPIDataProvider::getClientById(QString clientId, User user)
{
    log.d(kMiniCrmAPIDataProviderTag, QStringLiteral("getClientById %1").arg(clientId));
    try {
        // Built inside the try, so an exception thrown by pathId is mapped like a failed request.
        const QString path = QStringLiteral("/contacts/") + service::pathId(clientId);
        putAuthHeaders(user);
        const ApiResponse response = co_await client().get(service::encodedUrl(address(path)));
        service::throwIfError(response);
        service::throwIfMessage(response.data());
        co_return Client::fromJson(response.data());
    } catch (...) {
        service::rethrowAsApiException(kMiniCrmAPIDataProviderTag, "getClientById", std::current_exception());
    }
}

QCoro::Task<Client> MiniCrmAPIDataProvider::saveClient(
    User user, QList<TextFieldData> contactDirections, std::optional<QString> clientId, QString fullName)
{
    log.d(kMiniCrmAPIDataProviderTag,
        QStringLiteral("saveClient: clientId:%1 fullName:%2").arg(clientId.value_or(QStringLiteral("null")), fullName));
    try {
        QString path = QStringLiteral("/contacts");
        // The id decides both address and verb: with one, the contact at /contacts/<id> is
        // replaced by PUT; without one, a new contact is created by POST to /contacts.
        if (clientId)
            path += QLatin1Char('/') + service::pathId(*clientId);
        Json body = Json::object();
        body["fullName"] = fullName.toStdString();
        Json directions = Json::array();
        for (const TextFieldData &direction : contactDirections)
            directions.push_back(direction.toJson());
        body["contactDirections"] = directions;
        body["projectId"] = user.id;
        putAuthHeaders(user);
        // Set after putAuthHeaders and counts on its two headers staying in place beside this one.
        client().setHeaders({ { QStringLiteral("Content-Type"), QStringLiteral("application/ld+json") } });
        const QUrl url = service::encodedUrl(address(path));
        // Only a starting value, since the response is assigned in one of the two branches below.
        ApiResponse response = ApiResponse::completed(Json());
        if (clientId)
            response = co_await client().put(url, body);
        else
            response = co_await client().post(url, body);
        service::throwIfError(response);
        co_return Client::fromJson(response.data());
    } catch (...) {
        service::rethrowAsApiException(kMiniCrmAPIDataProviderTag, "saveClient", std::current_exception());
    }
}

QCoro::Task<> MiniCrmAPIDataProvider::removeClientContact(User user, QString contactId)
{
    log.d(kMiniCrmAPIDataProviderTag, QStringLiteral("removeClientContact: contactId:%1").arg(contactId));
    try {
        const QString path = QStringLiteral("/contacts/") + service::pathId(contactId);
        putAuthHeaders(user);
        const ApiResponse response = co_await client().del(service::encodedUrl(address(path)));
        service::throwIfError(response);
    } catch (...) {
        service::rethrowAsApiException(
            kMiniCrmAPIDataProviderTag, "removeClientContact", std::current_exception(), true);
    }
}

QCoro::Task<CRMCallData> MiniCrmAPIDataProvider::getCallerDataFromMiniCRM(
    User user, QString number, std::optional<QString> id)
{
    log.d(kMiniCrmAPIDataProviderTag,
        QStringLiteral("getCallerDataFromMiniCRM: number:%1 id:%2").arg(number, id.value_or(QStringLiteral("null"))));
    try {
        // A name is searched as typed, while a number is first reduced by clearedPhoneNumber. The
        // result matters only without an id, as a given id addresses the contact directly.
        const QString cleaned = checkIsName(number) ? number : TransformerHelper::clearedPhoneNumber(number);
        QString path;
        if (id)
            path = QStringLiteral("/contacts/") + service::pathId(*id);
        else
            path = QStringLiteral("/contacts?search=") + service::encoded(cleaned)
                + QStringLiteral("&itemsPerPage=1&page=1");
        putAuthHeaders(user);
        const ApiResponse response = co_await client().get(service::encodedUrl(address(path)));
        service::throwIfError(response);
        const Json &body = response.data();
        service::throwIfMessage(body);
        // Must come before at(0) below, which throws on an empty array; an unknown caller thus
        // yields data built from an empty object and no error. contains guards the const
        // operator[], which may not be used with an absent key.
        if (body.is_object() && body.contains("hydra:totalItems") && body["hydra:totalItems"] == 0)
            co_return CRMCallData::fromJson(Json::object());
        // A lookup by id returns the contact itself, while a search wraps it in the hydra:member
        // array, limited to one entry by itemsPerPage=1.
        if (id)
            co_return CRMCallData::fromJson(body);
        co_return CRMCallData::fromJson(json::reqArray(body, "hydra:member").at(0));
    } catch (...) {
        service::rethrowAsApiException(
            kMiniCrmAPIDataProviderTag, "getCallerDataFromMiniCRM", std::current_exception());
    }
}

} // namespace telvana
