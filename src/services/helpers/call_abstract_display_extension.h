#pragma once

#include "services/helpers/transformer_helper.h"

#include <QString>

namespace telvana
{

// The name or number that a call-history row shows.
//   Row:   a call-history row: `clientName`, `caller` and `getCallerNumber()`.
//   Store: the telephony data store: `getTelephonyData(number)` giving a record with `name`.
class CallAbstractDisplayExtension
{
public:
    // True when the row has a client name, or the store knows a name for its
    // caller number that is not just the number itself.
    template <class Row, class Store> static bool shouldShowPhoneNumber(const Row &row, const Store &store)
    {
        if (!row.clientName.isEmpty())
            return true;
        const QString number = row.getCallerNumber();
        const QString stored = store.getTelephonyData(number).name;
        return !stored.isEmpty() && stored != number;
    }

    // An internal call shows the other party's field as it is (the caller's,
    // unless the employee placed the call); otherwise the client name, then a
    // stored name that differs from the number, then the number in its
    // display form.
    template <class Row, class Store>
    static QString getDisplayName(const Row &row, bool isInternalCall, const Store &store)
    {
        if (isInternalCall)
            return row.getCallerNumber();
        if (!row.clientName.isEmpty())
            return row.clientName;
        const QString number = row.getCallerNumber();
        const QString stored = store.getTelephonyData(number).name;
        if (!stored.isEmpty() && stored != number)
            return stored;
        return TransformerHelper::prettyDirectionTransformer(number);
    }
};

} // namespace telvana
