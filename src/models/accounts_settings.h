#pragma once

#include "models/account.h"

namespace telvana
{

// The accounts that the last sign-in offered; they travel with the tree.
struct AccountsSettings {
    QList<Account> accounts;

    bool operator==(const AccountsSettings &) const = default;

    static AccountsSettings defaultState() { return {}; }
    static AccountsSettings fromJson(const Json &j); // "accounts" required
    Json toJson() const;
};

} // namespace telvana
