/*
 * Validates the registrar text by length first and then by one pattern with an IPv4 and a
 * host-name alternative. An empty text passes at once, and the first failed check decides which
 * message applies.
 */
#include "models/registration_server.h"

#include <QRegularExpression>

namespace telvana
{

QString registrationServerValidationErrorMessage(RegistrationServerValidationError error)
{
    switch (error) {
    case RegistrationServerValidationError::min:
        return QStringLiteral("Registration server is too short");
    case RegistrationServerValidationError::max:
        return QStringLiteral("Registration server is too long");
    case RegistrationServerValidationError::invalid:
        break;
    }
    return QStringLiteral("Registration server is wrong format");
}

std::optional<RegistrationServerValidationError> RegistrationServer::validator(const QString &value)
{
    // Case-insensitive by spelling out both cases: a caseless Unicode match
    // would also let the Kelvin sign pass for "k".
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\z"
        "|\\A([a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?\\.)+[a-zA-Z0-9][a-zA-Z0-9-]{0,61}[a-zA-Z0-9]\\z"));
    // Must come before the length check, which would report an empty text as too short.
    if (value.isEmpty())
        return std::nullopt;
    if (value.size() <= 2)
        return RegistrationServerValidationError::min;
    if (value.size() > 253)
        return RegistrationServerValidationError::max;
    if (!pattern.match(value).hasMatch())
        return RegistrationServerValidationError::invalid;
    return std::nullopt;
}

} // namespace telvana
