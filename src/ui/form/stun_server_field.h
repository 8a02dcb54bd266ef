#pragma once

#include "ui/form/server_address_field.h"

namespace telvana
{

// The user's STUN server.
class STUNServerField : public ServerAddressField
{
    Q_OBJECT
public:
    using ServerAddressField::ServerAddressField;
};

} // namespace telvana
