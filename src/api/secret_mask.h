#pragma once

#include "models/json_read.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace telvana {

// Hides credentials before anything reaches a log line. Keys are matched
// whatever their letter case, at any depth of a JSON value:
//   headers and members: Authorization, auth-key, apikey, password, apitoken,
//   qorPassword, turnPassword, kongAuthKey, token;
//   only when their value is text: code (the identity provider's code; a
//   JSON-RPC error's numeric code stays readable) and settings (the Base64
//   cloud settings, which carry the accounts' keys).
// The same names are masked as URL query parameters, and "Bearer <token>" in
// free text.
class SecretMask {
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
