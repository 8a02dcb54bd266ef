#pragma once

#include <QString>
#include <QStringList>

namespace telvana
{

// Hides secrets in any text before it becomes a log line (console, file, the
// developer log and the crash reporter all get masked text). Callers still
// keep secrets out of their lines; this is the net under them.
//
// Masked, whatever the letter case:
// - values of secret names: in JSON members (also inside escaped JSON), in
//   query strings and fragments, and as "name=value" or "name: value" in
//   plain text (password, token, access_token, credential, pushTokens,
//   nonce, auth-key, apikey, ...); "code" and "settings" in JSON only when
//   their value is text, and in query strings;
// - "login" in a request whose login type is an identity provider's (its
//   login is the provider's one-time code);
// - Authorization, Proxy-Authorization, Cookie and Set-Cookie header values
//   (to the end of the line), and Bearer, Basic and Digest credentials;
// - the password of user information in a link ("scheme://user:pass@");
// - every query and fragment value of a sign-in link (the application's
//   OAuth return scheme, or an address whose path names oauth);
// - JSON web tokens.
class LogMask
{
public:
    static const QString mask; // "***"

    // Names whose values are secret in any form.
    static const QStringList &secretNames();
    // Names whose values are secret only when they are text ("code", "settings").
    static const QStringList &secretTextNames();
    // The login types whose login is a one-time code, as the service names them.
    static bool isProviderLoginType(const QString &loginType);

    static QString maskText(const QString &text);
};

} // namespace telvana
