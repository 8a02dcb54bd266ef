#pragma once

#include "models/form_input.h"

namespace telvana
{

enum class PasswordValidationError { empty, min, max };

QString passwordValidationErrorMessage(PasswordValidationError error);

// The password of the sign-in form: length rules only.
struct Password : FormInput<Password, PasswordValidationError> {
    static std::optional<PasswordValidationError> validator(const QString &value);
};

} // namespace telvana
