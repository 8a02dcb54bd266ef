#pragma once

#include <QString>
#include <variant>

namespace telvana
{

// The number field's whole text changed.
struct PhoneNumberChangedDialerEvent {
    QString number;
};

using DialerEvent = std::variant<PhoneNumberChangedDialerEvent>;

} // namespace telvana
