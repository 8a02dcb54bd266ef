#pragma once

#include "models/crm_call_data.h"

#include <QString>
#include <variant>

namespace telvana
{

struct InsideInfoCRMEmptyState {
    bool operator==(const InsideInfoCRMEmptyState &) const = default;
};

struct InsideInfoCRMLoadingState {
    bool operator==(const InsideInfoCRMLoadingState &) const = default;
};

// Looked-up or pushed data for `number`; `isFromWebhook` only for pushed data
// laid over an earlier look-up.
struct InsideInfoCRMLoadedState {
    QString number;
    CRMCallData callData;
    bool isFromWebhook = false;
    bool operator==(const InsideInfoCRMLoadedState &) const = default;
};

// The look-up failed; `showMessage` while the view still has to show the alert.
struct InsideInfoCRMErrorState {
    QString message;
    bool showMessage = true;
    bool operator==(const InsideInfoCRMErrorState &) const = default;
};

using InsideInfoCRMState = std::variant<InsideInfoCRMEmptyState, InsideInfoCRMLoadingState, InsideInfoCRMLoadedState,
    InsideInfoCRMErrorState>;

} // namespace telvana
