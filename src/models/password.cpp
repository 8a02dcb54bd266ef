/*
 * Checks a password's length and supplies the message for each failure. The checks run in order
 * and the first failure is reported.
 */
#include "models/password.h"

namespace telvana
{

QString passwordValidationErrorMessage(PasswordValidationError error)
{
    switch (error) {
    case PasswordValidationError::empty:
        return QStringLiteral("Password is empty");
    case PasswordValidationError::min:
        return QStringLiteral("Password too short");
    // Leaves the switch so that the last return covers every remaining path.
    case PasswordValidationError::max:
        break;
    }
    return QStringLiteral("Password too long");
}

std::optional<PasswordValidationError> Password::validator(const QString &value)
{
    if (value.isEmpty())
        return PasswordValidationError::empty;
    // Lengths count UTF-16 units: 8 and 120 pass, 7 and 121 fail.
    if (value.size() < 8)
        return PasswordValidationError::min;
    if (value.size() > 120)
        return PasswordValidationError::max;
    return std::nullopt;
}

} // namespace telvana
