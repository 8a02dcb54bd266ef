#pragma once

#include "models/client.h"

#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

struct ContactPageClientActionLoadingState {
    bool operator==(const ContactPageClientActionLoadingState &) const = default;
};

struct ContactPageClientActionLoadedState {
    bool crmIntegrationExists = false;
    bool isDisabledSaveBtn = false;
    bool phoneLimitReached = false; // the client had 5 phones before one was appended
    Client client;

    // A copy with another client and, when given, another save flag.
    ContactPageClientActionLoadedState copyWith(Client next, std::optional<bool> disabled = std::nullopt) const
    {
        ContactPageClientActionLoadedState copy = *this;
        copy.client = std::move(next);
        if (disabled)
            copy.isDisabledSaveBtn = *disabled;
        return copy;
    }

    // phoneLimitReached takes no part.
    bool operator==(const ContactPageClientActionLoadedState &other) const
    {
        return crmIntegrationExists == other.crmIntegrationExists && client == other.client
            && isDisabledSaveBtn == other.isDisabledSaveBtn;
    }
};

// The client as the server returned it; the last state of an editor.
struct ContactPageClientActionSavedState {
    Client client;
    bool operator==(const ContactPageClientActionSavedState &) const { return true; }
};

struct ContactPageClientActionErrorState {
    QString message;
    bool operator==(const ContactPageClientActionErrorState &) const = default;
};

using ContactPageClientActionState = std::variant<ContactPageClientActionLoadingState,
    ContactPageClientActionLoadedState, ContactPageClientActionSavedState, ContactPageClientActionErrorState>;

} // namespace telvana
