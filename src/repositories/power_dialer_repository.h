#pragma once

#include "data_providers/power_dialer_api_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "models/power_dialer.h"

#include <QCoroTask>
#include <memory>

namespace telvana
{

class PowerDialerRepository
{
public:
    PowerDialerRepository(std::shared_ptr<UserDataProvider> user, std::unique_ptr<PowerDialerAPIDataProvider> provider);
    ~PowerDialerRepository();

    // The current campaign row of the stored user. Throws without one.
    QCoro::Task<PowerDialer> getPowerDialerData();
    // False without a stored user.
    QCoro::Task<bool> updateCallCompletionStatus(qint64 campaignRowId, PowerDialerCallCompletionStatus status);

private:
    std::shared_ptr<UserDataProvider> m_user;
    std::unique_ptr<PowerDialerAPIDataProvider> m_provider;
};

} // namespace telvana
