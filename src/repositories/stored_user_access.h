#pragma once

#include "data_providers/user_data_provider.h"
#include "models/user.h"

#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// How a repository reads and writes the signed-in user kept in the local store.
struct StoredUserAccess {
    std::function<std::optional<User>()> read;
    std::function<void(const User &)> write;

    // Through the user data provider of the local store.
    static StoredUserAccess of(std::shared_ptr<const UserDataProvider> provider)
    {
        return { [provider] { return provider->getUser(); },
            [provider](const User &user) { provider->setUser(user); } };
    }
};

} // namespace telvana
