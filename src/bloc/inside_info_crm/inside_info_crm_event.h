#pragma once

#include "models/json_read.h"

#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

// Look the number up in the CRM, or (with `webhookData`) take the CRM data the
// server pushed for it.
struct InsideInfoCRMRequestEvent {
    QString number;
    std::optional<QString> clientId;
    std::optional<QString> leadId;
    std::optional<QString> externalId;
    std::optional<Json> webhookData;
};

// The view has shown the error once.
struct InsideInfoCRMShowErrorMessageEvent {
    QString message;
};

using InsideInfoCRMEvent = std::variant<InsideInfoCRMRequestEvent, InsideInfoCRMShowErrorMessageEvent>;

} // namespace telvana
