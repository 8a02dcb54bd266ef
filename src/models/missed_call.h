#pragma once

#include "models/call_abstract.h"
#include "models/json_read.h"

namespace telvana
{

// One row of the missed-call report.
struct MissedCall : CallAbstract {
    QString schemeName; // the call-routing scheme the call went through

    bool operator==(const MissedCall &o) const
    {
        return static_cast<const CallAbstract &>(*this) == o && schemeName == o.schemeName;
    }

    // "calldate" is required text; "orvnt_contact_id" required text holding a
    // decimal number ("0" or not a number: none); the calling number comes
    // from "client"; the texts accept any value and keep its text form.
    static MissedCall fromJson(const Json &j);
};

} // namespace telvana
