// The built-in methods of the demo project. Adding a method is one
// addRpcMethod/addRestRoute call here, or, for a fixed answer, one file under
// a data folder: rpc/<endpoint>/<method>.json (the "result") or
// rest/<VERB>/<path>.json (the body).
#include "identity_provider.h"
#include "simulator.h"

#include <QDateTime>
#include <memory>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace telvana::simulator
{

namespace
{

// Lower-case hex of the digest. EVP_Digest sets length to the bytes it wrote, so MD5 gives 16
// bytes and 32 characters, SHA-256 32 bytes and 64 characters.
QString hexDigest(const EVP_MD *type, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.constData(), static_cast<size_t>(data.size()), out, &length, type, nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), static_cast<int>(length)).toHex());
}

// Reads a required string. A value that is not an object, a missing key and a value of another
// type all end in the same "Invalid params" error naming the key; an empty string passes.
QString text(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        throw RpcError(-32602, QStringLiteral("Invalid params: %1").arg(QString::fromLatin1(key)));
    return QString::fromStdString(object[key].get<std::string>());
}

// The employee whose login and password digest match, or an authorisation error.
const Json &signedInEmployee(const RpcCall &call)
{
    // Calls that come through the identity provider carry their own proof of who the employee is,
    // so the digest check below is skipped for them.
    if (isIdentityProviderCall(call))
        return identityProviderEmployee(call);
    const Json &credentials = call.simulator.fixtures().at(QStringLiteral("demo/credentials"));
    const QString realm = QString::fromStdString(credentials.value("realm", std::string()));
    const QString timestamp = text(call.params, "timestamp");
    // Without "data" this is null, and text() then reports "login" as the invalid parameter.
    const Json &data = call.params.contains("data") ? call.params["data"] : Json();
    const QString login = text(data, "login");
    const QString digest = text(data, "password");
    for (const Json &employee : credentials["employees"]) {
        if (QString::fromStdString(employee["login"].get<std::string>()) != login)
            continue;
        const QString password = QString::fromStdString(employee["password"].get<std::string>());
        // First accepted form: SHA-256 over the MD5 of "login:realm:password" followed by the
        // timestamp. The inner MD5 enters as its 32 hex characters, not as raw bytes, so the
        // letter case of hexDigest() matters.
        const QString sip = hexDigest(
            EVP_sha256(), (hexDigest(EVP_md5(), (login + ':' + realm + ':' + password).toUtf8()) + timestamp).toUtf8());
        // Second accepted form: the same two steps, but the MD5 covers the password alone, without
        // login and realm.
        const QString pa = hexDigest(EVP_sha256(), (hexDigest(EVP_md5(), password.toUtf8()) + timestamp).toUtf8());
        // The result refers to the entry inside the loaded credentials, not to a copy, so use it
        // only while that fixture stays in place.
        if (digest == sip || digest == pa)
            return employee;
    }
    // An unknown login and a wrong password end in the same error.
    throw RpcError(-32001, QStringLiteral("Authorization error"));
}

// Returns copies in the order of the accounts fixture, not of the employee's ids. An id without an
// account is skipped, and an id listed twice yields its account twice. Ids compare as JSON, so the
// number 5 doesn't match the text "5".
Json accountsOf(const RpcCall &call, const Json &employee)
{
    Json out = Json::array();
    const Json &ids = employee["projects"];
    for (const Json &account : call.simulator.fixtures().at(QStringLiteral("demo/accounts"))) {
        for (const Json &id : ids) {
            if (account["id"] == id)
                out.push_back(account);
        }
    }
    return out;
}

} // namespace

// The handlers written out here hold shared pointers or read from the call, so none of them refers
// to a local of this function after it returns.
void registerDemoMethods(Simulator &simulator)
{
    registerMiniCrmMethods(simulator);
    registerServiceMethods(simulator);
    registerStaffMethods(simulator);
    registerIdentityProvider(simulator);
    registerMessengerQueue(simulator);
    registerCrmCallerMethods(simulator);
    registerClientsOnSiteMethods(simulator);
    registerCallHistoryMethods(simulator);
    registerMessengerHistory(simulator);
    registerSmsMethods(simulator); // wraps the messenger methods registered above

    simulator.addRpcMethod(QStringLiteral("/qor"), QStringLiteral("getClientIP"),
        [](const RpcCall &) { return Json("127.0.0.1, 127.0.0.1"); });

    // The cloud copy of each employee's settings (by login), handed back in
    // every account of the sign-in answer, as the service does.
    auto cloudSettings = std::make_shared<Json>(Json::object());
    // The whole map is saved and restored at once; a saved value that is not an object leaves the
    // present settings alone.
    simulator.addStatePart(
        QStringLiteral("cloudSettings"), [cloudSettings] { return *cloudSettings; },
        [cloudSettings](const Json &saved) {
            if (saved.is_object())
                *cloudSettings = saved;
        });
    simulator.addRpcMethod(
        QStringLiteral("/qor"), QStringLiteral("saveSettings"), [cloudSettings](const RpcCall &call) {
            // The settings stay an opaque string and replace the earlier ones of this login. The
            // right side of the assignment is evaluated first, so missing settings throw before an
            // empty entry is created.
            const QString login = text(call.params, "login");
            (*cloudSettings)[login.toStdString()] = text(call.params, "settings").toStdString();
            return Json(true);
        });

    simulator.addRpcMethod(
        QStringLiteral("/qor"), QStringLiteral("qorApplicationGetSips"), [cloudSettings](const RpcCall &call) {
            const Json &employee = signedInEmployee(call);
            // These are copies, so the fields added below don't change the loaded accounts.
            Json accounts = accountsOf(call, employee);
            const std::string login = employee.value("login", std::string());
            for (Json &account : accounts) {
                if (isIdentityProviderCall(call))
                    account["userSocialNetworkId"] = identityProviderId(employee).toStdString();
                // An employee who has saved nothing keeps whatever "settings" the loaded account
                // has.
                if (cloudSettings->contains(login))
                    account["settings"] = (*cloudSettings)[login];
            }
            return accounts;
        });

    simulator.addRpcMethod(QStringLiteral("/qor"), QStringLiteral("qorApplicationAuthSips"), [](const RpcCall &call) {
        const Json &employee = signedInEmployee(call);
        const Json &sips = call.params.contains("sips") ? call.params["sips"] : Json();
        if (!sips.is_array() || sips.empty())
            throw RpcError(-32602, QStringLiteral("Invalid params: sips"));
        const Json &passwords = employee["sipPasswords"];
        Json result = Json::array();
        for (const Json &sip : sips) {
            // A number is accepted as well as text: 101 and "101" both look up "101".
            const std::string name = sip.is_string() ? sip.get<std::string>() : sip.dump();
            // One unknown name fails the whole request; no partial list is returned.
            if (!passwords.contains(name))
                throw RpcError(-32002, QStringLiteral("Sip not found"));
            result.push_back(Json { { "sip", name }, { "qorPassword", passwords[name] } });
        }
        return result;
    });

    // Short-lived TURN credentials as coturn's shared-secret scheme checks them
    // (scripts/demo runs coturn with the demo secret): the user name is the
    // expiry, ":" and the login; the password the Base64 HMAC-SHA1 of that name.
    simulator.addRpcMethod(QStringLiteral("/qor"), QStringLiteral("getTurnCreds"), [](const RpcCall &call) {
        const Json &employee = signedInEmployee(call);
        Json credentials = Json::object();
        // Valid for 86400 seconds, which is 24 hours from now, as an absolute time in seconds.
        const qint64 expiry = QDateTime::currentSecsSinceEpoch() + 86400;
        const QByteArray user
            = QByteArray::number(expiry) + ':' + QByteArray::fromStdString(employee.value("login", std::string()));
        const QByteArray secret = QByteArrayLiteral("demo-turn-secret");
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int macLength = 0;
        HMAC(EVP_sha1(), secret.constData(), int(secret.size()),
            reinterpret_cast<const unsigned char *>(user.constData()), size_t(user.size()), mac, &macLength);
        // The user name itself is not in the answer: turnTtl holds the absolute expiry, and that
        // number, ":" and the login give the name the password was computed from.
        credentials["turnTtl"] = expiry;
        credentials["turnPassword"]
            = QByteArray(reinterpret_cast<const char *>(mac), int(macLength)).toBase64().toStdString();
        credentials["turnServers"] = Json::array({ "turn:127.0.0.1:3478" });
        return Json::array({ credentials });
    });

    simulator.addRpcMethod(QStringLiteral("/qor"), QStringLiteral("qorApplicationLogout"), [](const RpcCall &call) {
        // Only the shape of the parameters is checked; there is no sign-in and no state changes.
        if (!call.params.contains("sips") || !call.params["sips"].is_array())
            throw RpcError(-32602, QStringLiteral("Invalid params: sips"));
        if (!call.params.contains("projectId") || !call.params["projectId"].is_number_integer())
            throw RpcError(-32602, QStringLiteral("Invalid params: projectId"));
        return Json { { "logout", true } };
    });

    // Pages of the web site that the application only links to.
    simulator.addRestRoute(
        "GET", QStringLiteral("/web/.*"), [](const HttpRequest &request, const QRegularExpressionMatch &) {
            HttpResponse response = HttpResponse::text(200, "Telvana simulator page " + request.path.toUtf8());
            // Assigning the list replaces the text/plain type that text() put there; appending
            // would send two Content-Type headers.
            response.headers = { { "Content-Type", "text/html; charset=utf-8" } };
            return response;
        });

    registerStorageMethods(simulator);
}

} // namespace telvana::simulator
