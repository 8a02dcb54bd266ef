#include "models/username.h"

#include <QRegularExpression>

namespace telvana
{

QString usernameValidationErrorMessage(UsernameValidationError error)
{
    switch (error) {
    case UsernameValidationError::empty:
        return QStringLiteral("Username is empty");
    case UsernameValidationError::min:
        return QStringLiteral("Username too short");
    case UsernameValidationError::max:
        return QStringLiteral("Username too long");
    case UsernameValidationError::invalid:
        break;
    }
    return QStringLiteral("Username contains invalid characters");
}

std::optional<UsernameValidationError> Username::validator(const QString &value)
{
    // Optional blanks, a login of letters, digits, "_", ",", "-", "."; optionally
    // "@" and a domain whose first label has 3 to 63 characters. \A and \z anchor
    // the whole text (a "$" would also accept a final newline).
    static const QRegularExpression pattern(
        QStringLiteral("\\A(?:[ ]*?[a-zA-Z0-9][a-zA-Z0-9_,-.]*(@[a-zA-Z0-9][a-zA-Z0-9-]{1,61}[a-zA-Z0-9]\\.[a-zA-Z]{2,}"
                       "(\\.[a-zA-Z]{2,})?)?[ ]*?)\\z"));
    if (value.isEmpty())
        return UsernameValidationError::empty;
    if (value.size() < 6)
        return UsernameValidationError::min;
    if (value.size() > 120)
        return UsernameValidationError::max;
    if (!pattern.match(value).hasMatch())
        return UsernameValidationError::invalid;
    return std::nullopt;
}

} // namespace telvana
