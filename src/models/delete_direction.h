#pragma once

#include "models/client_contact_type.h"

#include <QtGlobal>

namespace telvana
{

// The request to delete one direction of a client.
struct DeleteDirection {
    qint64 id = 0;
    ClientContactType type = ClientContactType::unknown;
};

} // namespace telvana
