#pragma once

#include "models/call_abstract.h"
#include "models/json_read.h"

namespace telvana
{

// One row of the employee's own call list.
struct MyCall : CallAbstract {
    qint64 billsec = 0; // talk time in seconds

    bool operator==(const MyCall &o) const
    {
        return static_cast<const CallAbstract &>(*this) == o && billsec == o.billsec;
    }

    // "calldate" is required text; "orvnt_contact_id" an integer (0 or null:
    // none); "billsec" an integer (missing or null: 0); the texts accept any
    // value and keep its text form.
    static MyCall fromJson(const Json &j);

    // The talk time as "MM min  SS sec " (over the text helpers).
    QString getDuration() const;

    // None of "ANSWERED", "PROPER", "REPEATED".
    bool isNotSuccessFullCall() const;
    bool isInternal() const { return callType == QLatin1String("internal"); }
};

} // namespace telvana
