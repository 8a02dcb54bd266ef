#pragma once

#include "models/json_read.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

namespace telvana
{

// Hides credentials before anything reaches a log line. Keys are matched
// whatever their letter case, at any depth of a JSON value: the names of
// LogMask::secretNames() (Authorization, auth-key, apikey, password, apitoken,
// qorPassword, turnPassword, kongAuthKey, token, credential, pushTokens,
// nonce, Cookie, ...); "code" and "settings" only when their value is text (a
// JSON-RPC error's numeric code stays readable); "login" in a request whose
// login type is an identity provider's (the login is then its one-time code).
// Free text and addresses are masked as LogMask masks them.
class SecretMask
{
public:
    static const QString mask; // "***"

    static bool isSecretKey(const QString &key, const Json &value);
    static bool isSecretHeader(const QString &name);

    static Json maskJson(const Json &value);
    static QString jsonText(const Json &value); // compact JSON text of the masked value
    static QString maskUrl(const QUrl &url);
    static QString maskText(const QString &text);
    // "{name: value, ...}" with secret values masked.
    static QString headersText(const QList<std::pair<QString, QString>> &headers);
};

} // namespace telvana
