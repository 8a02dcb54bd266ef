#pragma once

#include "ui/form/server_address_field.h"

namespace telvana
{

// The debug override of the SIP registration server.
class RegistrationServerField : public ServerAddressField
{
    Q_OBJECT
public:
    using ServerAddressField::ServerAddressField;
};

} // namespace telvana
