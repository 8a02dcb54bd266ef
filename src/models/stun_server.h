#pragma once

#include "models/form_input.h"

namespace telvana
{

enum class STUNServerValidationError { min, max, invalid };

QString stunServerValidationErrorMessage(STUNServerValidationError error);

// The user's own STUN server: empty (none), or an optional "stun:" prefix, a
// dotted IPv4 address or a host name of at least two labels, and an optional
// port from 1 to 65535.
struct STUNServer : FormInput<STUNServer, STUNServerValidationError> {
    static std::optional<STUNServerValidationError> validator(const QString &value);
};

} // namespace telvana
