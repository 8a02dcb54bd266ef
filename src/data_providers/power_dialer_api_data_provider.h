#pragma once

#include "data_providers/service/service_request.h"
#include "models/power_dialer.h"
#include "models/user.h"

#include <QCoroTask>

namespace telvana
{

// The next number of the employee's power-dialer campaign and the acknowledgement of its call.
class PowerDialerAPIDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;

    QCoro::Task<PowerDialer> getPowerDialerData(User user);
    QCoro::Task<bool> postCallCompletionStatus(qint64 campaignRowId, PowerDialerCallCompletionStatus status, User user);

    // The row of an answer: "campaignRow" with a numeric "id", and a boolean "isLastNumber".
    static PowerDialer readPowerDialer(const Json &body);

private:
    void putHeaders(const User &user);
};

} // namespace telvana
