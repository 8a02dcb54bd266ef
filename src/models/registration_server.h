#pragma once

#include "models/form_input.h"

namespace telvana
{

enum class RegistrationServerValidationError { min, max, invalid };

QString registrationServerValidationErrorMessage(RegistrationServerValidationError error);

// The debug SIP registrar: empty (no override), a dotted IPv4 address or a
// host name of at least two labels; no port.
struct RegistrationServer : FormInput<RegistrationServer, RegistrationServerValidationError> {
    static std::optional<RegistrationServerValidationError> validator(const QString &value);
};

} // namespace telvana
