/*
 * Bundles two providers with different ownership: the user provider is shared, while the
 * call-control provider belongs to this object alone.
 */
#pragma once

#include "data_providers/call_control_api_data_provider.h"
#include "data_providers/user_data_provider.h"

#include <memory>

namespace telvana
{

// Holds the shared user provider and a call-control provider; no operations.
class CallControlRepository
{
public:
    CallControlRepository(std::shared_ptr<UserDataProvider> user, std::unique_ptr<CallControlAPIDataProvider> provider)
        : m_user(std::move(user))
        , m_provider(std::move(provider))
    {
    }

    // Neither accessor checks its pointer, so both constructor arguments must be non-null.
    UserDataProvider &userDataProvider() const { return *m_user; }
    CallControlAPIDataProvider &provider() const { return *m_provider; }

private:
    std::shared_ptr<UserDataProvider> m_user;
    std::unique_ptr<CallControlAPIDataProvider> m_provider;
};

} // namespace telvana
