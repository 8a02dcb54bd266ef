#pragma once

#include "models/form_input.h"

namespace telvana
{

enum class UsernameValidationError { empty, min, max, invalid };

// The translation key of the error's message.
QString usernameValidationErrorMessage(UsernameValidationError error);

// The login of the sign-in form.
struct Username : FormInput<Username, UsernameValidationError> {
    static std::optional<UsernameValidationError> validator(const QString &value);
};

} // namespace telvana
