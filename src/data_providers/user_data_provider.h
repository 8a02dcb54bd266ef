#pragma once

#include "data_providers/store_data_provider.h"
#include "models/user.h"

#include <optional>

namespace telvana
{

// The signed-in user under "_user".
class UserDataProvider : public StoreDataProvider
{
public:
    static constexpr const char *storeKey = "_user";

    using StoreDataProvider::StoreDataProvider;

    // Nothing when no user is stored or the entry cannot be read; a user of
    // the old form is migrated (and written back in the new form).
    std::optional<User> getUser() const;
    // Not awaited: the store writes it in the background.
    void setUser(const User &user) const;
    void clear() const;
};

} // namespace telvana
