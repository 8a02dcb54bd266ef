#pragma once

#include "models/user.h"

#include <functional>
#include <optional>

namespace telvana {

// How a repository reads and writes the signed-in user kept in the local store
// (the user data provider gives both).
struct StoredUserAccess {
    std::function<std::optional<User>()> read;
    std::function<void(const User &)> write;
};

} // namespace telvana
