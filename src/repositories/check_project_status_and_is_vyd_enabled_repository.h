/*
 * Lets callers await one provider answer without handling the stored user themselves; the user
 * store is shared, the provider is not.
 */
#pragma once

#include "data_providers/check_project_status_and_is_vyd_enabled_provider.h"
#include "data_providers/user_data_provider.h"

#include <QCoroTask>
#include <memory>

namespace telvana
{

class CheckProjectStatusAndIsVydEnabledRepository
{
public:
    CheckProjectStatusAndIsVydEnabledRepository(
        std::unique_ptr<CheckProjectStatusAndIsVydEnabledProvider> provider, std::shared_ptr<UserDataProvider> user);
    ~CheckProjectStatusAndIsVydEnabledRepository();

    // Throws without a stored user.
    QCoro::Task<bool> getProjectStatusAndIsVydEnabled();

private:
    // Sole ownership: the provider goes when the repository does, so a task in progress needs the
    // repository alive.
    std::unique_ptr<CheckProjectStatusAndIsVydEnabledProvider> m_provider;
    std::shared_ptr<UserDataProvider> m_user;
};

} // namespace telvana
