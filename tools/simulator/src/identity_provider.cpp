/*
 * Plays the sign-in page of an identity provider and checks the sign-in calls that follow. Loading
 * the page files one random code per demo employee in a table shared by the whole process,
 * together with the request's nonce and PKCE challenge. A sign-in call then sends such a code
 * where a login would stand; the code is taken out of the table and must pass both the verifier
 * and the nonce digest. A call whose login is no filed code is matched against the employees'
 * fixed ids instead.
 */
#include "identity_provider.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <openssl/evp.h>

namespace telvana::simulator
{

namespace
{

QString hexDigest(const EVP_MD *type, const QByteArray &data)
{
    // Sized for the longest digest OpenSSL has; `length` tells how much of it was filled, 16 bytes
    // for MD5 and 32 for SHA-256, which become 32 and 64 hex characters.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.constData(), static_cast<size_t>(data.size()), out, &length, type, nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), static_cast<int>(length)).toHex());
}

// The digest the application sends for a secret that is not a SIP password.
QString secretDigest(const QString &secret, const QString &timestamp)
{
    // The MD5 goes in as lowercase hex text, not as raw bytes, with the timestamp appended
    // directly after its 32 characters; the sender has to build the same string or the digests
    // differ.
    return hexDigest(EVP_sha256(), (hexDigest(EVP_md5(), secret.toUtf8()) + timestamp).toUtf8());
}

// The object test comes first, so a null value is refused like a missing key: a call without
// "data" is answered with "Invalid params: login".
QString text(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        throw RpcError(-32602, QStringLiteral("Invalid params: %1").arg(QString::fromLatin1(key)));
    return QString::fromStdString(object[key].get<std::string>());
}

// A code handed out by the page: whose it is and the nonce it was asked with.
struct IssuedCode {
    QString login;
    QString nonce;
    QString codeChallenge; // S256
};

// Codes of every simulator of the process; random, so they never collide.
QHash<QString, IssuedCode> &issuedCodes()
{
    static QHash<QString, IssuedCode> codes;
    return codes;
}

QString freshCode()
{
    QByteArray bytes(24, Qt::Uninitialized);
    // Fills whole 32-bit words, six for the 24 bytes. A length that is no multiple of four would
    // leave its last bytes uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QStringLiteral("4/")
        + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

QString identityProviderId(const Json &employee)
{
    // Derived from the login alone, so it stays the same across restarts: "anna" gives "idp-anna".
    return QStringLiteral("idp-") + QString::fromStdString(employee["login"].get<std::string>());
}

bool isIdentityProviderCall(const RpcCall &call)
{
    // The null default lets a call without "loginType", or with one of another type, compare as
    // unequal instead of throwing.
    return call.params.is_object() && call.params.value("loginType", Json()) == Json("googleOauth");
}

const Json &identityProviderEmployee(const RpcCall &call)
{
    const Json &credentials = call.simulator.fixtures().at(QStringLiteral("demo/credentials"));
    const QString timestamp = text(call.params, "timestamp");
    const Json &data = call.params.contains("data") ? call.params["data"] : Json();
    const QString login = text(data, "login");
    const QString digest = text(data, "password");
    // A returned code, taken once.
    const auto issued = issuedCodes().constFind(login);
    if (issued != issuedCodes().constEnd()) {
        // Copied first, because the remove destroys the entry the iterator points to.
        const IssuedCode code = *issued;
        issuedCodes().remove(login);
        // PKCE: the code counts only with the verifier of the challenge it was asked with.
        const QString verifier = data.contains("codeVerifier") && data["codeVerifier"].is_string()
            ? QString::fromStdString(data["codeVerifier"].get<std::string>())
            : QString();
        // A missing verifier reads as empty and fails here, before any hashing.
        const bool verified = !verifier.isEmpty()
            && QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
                == code.codeChallenge;
        if (verified && secretDigest(code.nonce, timestamp) == digest) {
            for (const Json &employee : credentials["employees"]) {
                if (QString::fromStdString(employee["login"].get<std::string>()) == code.login)
                    return employee;
            }
        }
        // A filed code that fails a check ends here and never falls through to the id check below.
        // It is already removed, so it cannot be tried again.
        throw RpcError(-32001, QStringLiteral("Authorization error"));
    }
    // A later step: the account's user id and the identity-provider id.
    for (const Json &employee : credentials["employees"]) {
        // The id cannot be read back from a digest, so each employee's id is hashed with the
        // call's timestamp until one matches.
        if (secretDigest(identityProviderId(employee), timestamp) == digest)
            return employee;
    }
    throw RpcError(-32001, QStringLiteral("Authorization error"));
}

void registerIdentityProvider(Simulator &simulator)
{
    simulator.addRestRoute("GET", QStringLiteral("^/o/oauth2/v2/auth$"),
        [&simulator](const HttpRequest &request, const QRegularExpressionMatch &) {
            const QString state = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
            const QString nonce = request.query.queryItemValue(QStringLiteral("nonce"), QUrl::FullyDecoded);
            const QString clientId = request.query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded);
            const QString challenge
                = request.query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
            const QString method
                = request.query.queryItemValue(QStringLiteral("code_challenge_method"), QUrl::FullyDecoded);
            if (clientId.isEmpty() || state.isEmpty() || nonce.isEmpty()) {
                HttpResponse refused
                    = HttpResponse::text(400, "invalid_request: client_id, state and nonce are required");
                return refused;
            }
            // A SHA-256 in base64url is 43 characters.
            if (method != QLatin1String("S256") || challenge.size() != 43) {
                HttpResponse refused = HttpResponse::text(
                    400, "invalid_request: code_challenge with code_challenge_method S256 required");
                return refused;
            }
            QByteArray page
                = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Choose an account</title></head>"
                  "<body><h1>Choose an account</h1><ul>\n";
            for (const Json &employee : simulator.fixtures().at(QStringLiteral("demo/credentials"))["employees"]) {
                const QString login = QString::fromStdString(employee["login"].get<std::string>());
                // Every entry gets a code of its own, so the link that is followed decides who
                // signs in.
                const QString code = freshCode();
                issuedCodes().insert(code, IssuedCode { login, nonce, challenge });
                // Encoded because the code starts with "4/" and the state may hold "&" or "=",
                // which would break up the query.
                const QString link = QStringLiteral("orvanta-oauth:?code=")
                    + QString::fromLatin1(QUrl::toPercentEncoding(code)) + QStringLiteral("&state=")
                    + QString::fromLatin1(QUrl::toPercentEncoding(state));
                page += "<li><a class=\"account\" data-login=\"" + htmlEscaped(login) + "\" href=\"" + htmlEscaped(link)
                    + "\">" + htmlEscaped(login) + "</a></li>\n";
            }
            page += "</ul></body></html>\n";
            HttpResponse response = HttpResponse::text(200, page);
            response.headers = { { "Content-Type", "text/html; charset=utf-8" } };
            return response;
        });
}

} // namespace telvana::simulator
