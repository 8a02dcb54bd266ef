/*
 * Builds the browser address of a Google sign-in request and computes PKCE challenges. The
 * overload without arguments takes the host from the build settings and calls the other one, which
 * encodes the values with queryValue and joins them into the query. Neither computes the
 * challenge: codeChallenge must already hold the result of codeChallengeFor.
 */
#include "models/google_sign_in_args.h"

#include "env_values.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace telvana
{

namespace
{

// Query encoding: letters, digits and -_.!~*'() stay, a blank becomes "+",
// every other byte of the UTF-8 text is percent-encoded.
QString queryValue(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : text.toUtf8()) {
        // char may be signed, and a UTF-8 byte above 0x7F would then be negative and index outside
        // the hex table. As unsigned, the byte 0xC3 takes entries 12 and 3 and becomes "%C3".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
            || QByteArrayView("-_.!~*'()").contains(c)) {
            out += QLatin1Char(c);
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

} // namespace

QUrl GoogleSignInArgs::urlToGoogleSingIn(const QString &authorizationHost) const
{
    // The array fixes the order of the parameters. The method is a constant because
    // codeChallengeFor hashes with SHA-256; the two must change together.
    const std::pair<const char *, QString> parameters[] = {
        { "scope", scope },
        { "response_type", responseType },
        { "redirect_uri", redirectUri },
        { "client_id", clientId },
        { "state", state },
        { "nonce", nonce },
        { "prompt", prompt },
        { "code_challenge", codeChallenge },
        { "code_challenge_method", QStringLiteral("S256") },
    };
    QString query;
    for (const auto &[key, value] : parameters) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        // The keys are plain ASCII literals that need no encoding; only the values go through
        // queryValue.
        query += QLatin1String(key) + QLatin1Char('=') + queryValue(value);
    }
    const bool hasScheme = authorizationHost.startsWith(QLatin1String("https://"))
        || authorizationHost.startsWith(QLatin1String("http://"));
    const QString base = hasScheme ? authorizationHost : QStringLiteral("https://") + authorizationHost;
    // The query is already encoded, so strict parsing has nothing to repair there. A malformed
    // host gives an invalid QUrl instead of a guessed correction.
    return QUrl(base + QStringLiteral("/o/oauth2/v2/auth?") + query, QUrl::StrictMode);
}

QString GoogleSignInArgs::codeChallengeFor(const QString &verifier)
{
    // The 32 hash bytes make 44 base64 characters, or 43 once the trailing "=" is left out.
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl GoogleSignInArgs::urlToGoogleSingIn() const
{
    return urlToGoogleSingIn(QString::fromUtf8(env_values::oauthAuthorizationHost));
}

} // namespace telvana
