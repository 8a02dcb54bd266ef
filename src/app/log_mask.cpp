/*
 * Replaces secrets in log text with a fixed mask while keeping the names around them, so a line
 * still tells what was sent. maskText() first scans for any trigger word and returns most lines
 * untouched; the rest pass through a chain of regular expressions, from sign-in links and whole
 * headers down to single name and value pairs. The order matters, because a narrow rule run early
 * would break up text that a wider one must see whole. The name lists feed several patterns at
 * once, and matching ignores case.
 */
#include "app/log_mask.h"

#include <QRegularExpression>

namespace telvana
{

const QString LogMask::mask = QStringLiteral("***");

namespace
{

constexpr auto kCase = QRegularExpression::CaseInsensitiveOption;

// Joins names into a regex choice, each escaped to match literally: "code" and "settings" give
// "code|settings".
QString alternation(const QStringList &names)
{
    QStringList escaped;
    escaped.reserve(names.size());
    for (const QString &name : names)
        escaped << QRegularExpression::escape(name);
    return escaped.join(QLatin1Char('|'));
}

QRegularExpression pattern(const QString &text)
{
    QRegularExpression expression(text, kCase);
    // Compiles the pattern now instead of during the first matches. A mistyped pattern raises no
    // error here: replace() would leave the text as it was, so try out every change.
    expression.optimize();
    return expression;
}

// A JSON string, with its escapes.
const QString kJsonString = QStringLiteral(R"re("(?:[^"\\]|\\.)*")re");

// The return link of the identity provider's sign-in, or an address of one.
const QRegularExpression &signInLink()
{
    // Matches the app's own link scheme, or any address with "oauth" ahead of its "?" or "#".
    static const QRegularExpression expression
        = pattern(QStringLiteral(R"re((?:\borvanta-oauth:|\b[a-z][a-z0-9+.\-]*://[^\s"'<>?#]*oauth)[^\s"'<>]*)re"));
    return expression;
}

QString maskEveryParameter(const QString &link)
{
    // Hides values whatever their names: "?code=ab&state=x" becomes "?code=***&state=***".
    static const QRegularExpression parameter = pattern(QStringLiteral(R"re(([?&;#][^=&#;\s]*=)[^&#;\s]*)re"));
    QString out = link;
    out.replace(parameter, QStringLiteral("\\1") + LogMask::mask);
    return out;
}

QString maskSignInLinks(const QString &text)
{
    if (!text.contains(QLatin1String("oauth"), Qt::CaseInsensitive))
        return text;
    QString out;
    qsizetype last = 0;
    // Matches are found in the original text and the pieces between them copied over, because each
    // link needs its own replacement.
    auto it = signInLink().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += maskEveryParameter(match.captured());
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

const QStringList &LogMask::secretNames()
{
    static const QStringList names = {
        QStringLiteral("authorization"),
        QStringLiteral("proxy-authorization"),
        QStringLiteral("auth-key"),
        QStringLiteral("authkey"),
        QStringLiteral("apikey"),
        QStringLiteral("api-key"),
        QStringLiteral("api_key"),
        QStringLiteral("x-api-key"),
        QStringLiteral("password"),
        QStringLiteral("passwd"),
        QStringLiteral("pwd"),
        QStringLiteral("apitoken"),
        QStringLiteral("api_token"),
        QStringLiteral("qorpassword"),
        QStringLiteral("turnpassword"),
        QStringLiteral("kongauthkey"),
        QStringLiteral("token"),
        QStringLiteral("access_token"),
        QStringLiteral("refresh_token"),
        QStringLiteral("id_token"),
        QStringLiteral("client_secret"),
        QStringLiteral("secret"),
        QStringLiteral("credential"),
        QStringLiteral("credentials"),
        QStringLiteral("pushtokens"),
        QStringLiteral("pushtoken"),
        QStringLiteral("nonce"),
        QStringLiteral("codeverifier"),
        QStringLiteral("code_verifier"),
        QStringLiteral("cookie"),
        QStringLiteral("set-cookie"),
        QStringLiteral("usersocialnetworkid"),
    };
    return names;
}

const QStringList &LogMask::secretTextNames()
{
    // Words too common to mask everywhere. They count only in link parameters and as JSON strings,
    // so "code: 404" and "code":404 stay readable.
    static const QStringList names = { QStringLiteral("code"), QStringLiteral("settings") };
    return names;
}

bool LogMask::isProviderLoginType(const QString &loginType)
{
    // maskText() spells out the same two names in its providerLoginType pattern; change both
    // together.
    return loginType.compare(QLatin1String("googleOauth"), Qt::CaseInsensitive) == 0
        || loginType.compare(QLatin1String("appleOauth"), Qt::CaseInsensitive) == 0;
}

QString LogMask::maskText(const QString &text)
{
    if (text.isEmpty())
        return text;
    // The statics here are built once, on the first call that gets this far, so later lines don't
    // pay for compiling.
    static const QString names = alternation(secretNames());
    static const QString textNames = alternation(secretTextNames());
    static const QString kept = QStringLiteral("\\1") + mask;
    static const QString keptQuoted = QStringLiteral("\\1\"") + mask + QLatin1Char('"');

    // Whole header values, before the name rules below take them apart.
    static const QRegularExpression header
        = pattern(QStringLiteral(R"re(((?<![\w\-])(?:proxy-authorization|authorization|set-cookie|cookie)\s*+:\s*+))re"
                                 R"re((?!\*\*\*(?:[\s,}]|$))[^\r\n]+)re"));
    // The possessive \s++ gives no space back, so the lookahead can't be sidestepped and a value
    // already masked is left alone.
    static const QRegularExpression bearer = pattern(QStringLiteral(R"re((\bBearer\s++)(?!\*\*\*)[^\s"',}]+)re"));
    static const QRegularExpression basic
        = pattern(QStringLiteral(R"re((\bBasic\s++)(?=[A-Za-z0-9._~\-]*[0-9+/=])[A-Za-z0-9+/=._~\-]{6,})re"));
    // Asks for a "name=" after the word, so prose such as "digest of calls" stays; otherwise the
    // rest of the line goes.
    static const QRegularExpression digest = pattern(QStringLiteral(R"re((\bDigest\s+)(?=[\w\-]+\s*=)[^\r\n]+)re"));
    static const QRegularExpression webToken
        = pattern(QStringLiteral(R"re(\beyJ[A-Za-z0-9_\-]{4,}\.[A-Za-z0-9_\-]{4,}\.[A-Za-z0-9_\-]*)re"));
    static const QRegularExpression userInfo
        = pattern(QStringLiteral(R"re((\b[a-z][a-z0-9+.\-]*://[^\s/?#@:"']*:)[^\s/?#@"']+@)re"));
    // The value may be empty: "?token=" becomes "?token=***" as well.
    static const QRegularExpression query
        = pattern(QStringLiteral(R"re(([?&;#](?:%1|%2)=)[^&#;\s"']*)re").arg(names, textNames));
    // Covers strings, flat arrays and objects, numbers and booleans; null stays, as it reveals
    // nothing. The values become a quoted mask, so "token":12 turns into "token":"***" and the
    // JSON still parses.
    static const QRegularExpression jsonMember = pattern(QStringLiteral(
        R"re(("(?:%1)"\s*:\s*)(?:%2|\[(?:[^\[\]"]|%2)*\]|\{(?:[^{}"]|%2)*\}|-?[0-9][0-9.eE+\-]*|true|false))re")
                                                             .arg(names, kJsonString));
    static const QRegularExpression jsonTextMember
        = pattern(QStringLiteral(R"re(("(?:%1)"\s*:\s*)%2)re").arg(textNames, kJsonString));
    // JSON inside a JSON string: \"password\":\"...\"
    static const QRegularExpression escapedJsonMember
        = pattern(QStringLiteral(R"re((\\"(?:%1|%2)\\"\s*:\s*)\\"(?:(?!\\").)*\\")re").arg(names, textNames));
    // For "password=abc" or "token: 'a b'": a quoted value goes whole, a bare one up to the next
    // separator.
    static const QRegularExpression plain
        = pattern(QStringLiteral(R"re(((?<![\w\-])(?:%1)\s*[=:]\s*)(?:"[^"]*"|'[^']*'|[^\s&,;"'}\]]+))re").arg(names));
    static const QRegularExpression providerLoginType
        = pattern(QStringLiteral(R"re(\\?"loginType\\?"\s*:\s*\\?"(?:googleOauth|appleOauth)\\?")re"));
    static const QRegularExpression login = pattern(QStringLiteral(R"re(("login"\s*:\s*)%1)re").arg(kJsonString));
    static const QRegularExpression escapedLogin
        = pattern(QStringLiteral(R"re((\\"login\\"\s*:\s*)\\"(?:(?!\\").)*\\")re"));

    // Most lines name nothing secret: one scan decides.
    static const QRegularExpression anySecret
        = pattern(QStringLiteral("%1|%2|bearer|basic|digest|eyJ|://|oauth|login").arg(names, textNames));
    // A new rule needs its trigger word in anySecret, or lines without the other words return here
    // before reaching it.
    if (!text.contains(anySecret))
        return text;

    QString out = maskSignInLinks(text);
    // Must run before the plain rule, which would turn "Authorization: Bearer abc" into
    // "Authorization: *** abc" and leave the token standing.
    out.replace(header, kept);
    out.replace(bearer, kept);
    out.replace(basic, kept);
    out.replace(digest, kept);
    // No name is kept, since such a token is recognised by its own shape wherever it stands.
    out.replace(webToken, mask);
    // The pattern consumes the "@", so it is put back: "bob:pw@host" becomes "bob:***@host".
    out.replace(userInfo, kept + QLatin1Char('@'));
    out.replace(query, kept);
    out.replace(jsonMember, keptQuoted);
    out.replace(jsonTextMember, keptQuoted);
    // Only \1 is a back-reference; the other backslashes are literal and keep the inner JSON
    // escaped.
    out.replace(escapedJsonMember, QStringLiteral("\\1\\\"") + mask + QStringLiteral("\\\""));
    out.replace(plain, kept);
    // A login is hidden only when the same text names a provider login type; with other types it
    // stays, which helps to trace a user's calls.
    if (out.contains(providerLoginType)) {
        out.replace(login, keptQuoted);
        out.replace(escapedLogin, QStringLiteral("\\1\\\"") + mask + QStringLiteral("\\\""));
    }
    return out;
}

} // namespace telvana
