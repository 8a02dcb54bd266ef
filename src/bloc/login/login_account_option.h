#pragma once

#include <QString>

namespace telvana
{

// The SIP account picked in the account list: one name of one project's list.
struct LoginAccountOption {
    qint64 projectId = 0;
    QString sip;

    bool operator==(const LoginAccountOption &) const = default;
};

} // namespace telvana
