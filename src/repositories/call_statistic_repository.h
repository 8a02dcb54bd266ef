/*
 * Pairs a provider it owns alone with a shared user store behind one coroutine, so callers need
 * not supply the user.
 */
#pragma once

#include "data_providers/call_statistic_data_provider.h"
#include "data_providers/user_data_provider.h"

#include <QCoroTask>
#include <memory>

namespace telvana
{

class CallStatisticRepository
{
public:
    CallStatisticRepository(
        std::unique_ptr<CallStatisticDataProvider> provider, std::shared_ptr<UserDataProvider> user);
    ~CallStatisticRepository();

    // Throws without a stored user.
    QCoro::Task<bool> setQORCallStatisticRedis();

private:
    // Destroyed with the repository, which must therefore stay alive until a started task ends.
    std::unique_ptr<CallStatisticDataProvider> m_provider;
    std::shared_ptr<UserDataProvider> m_user;
};

} // namespace telvana
