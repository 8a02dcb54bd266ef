#pragma once

#include "models/missed_call.h"
#include "models/my_call.h"
#include "models/user.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

class TelephonyDataStoreRepository;

// The initial state, and the state while a load runs.
struct CallHistoryLoadingState {
    bool operator==(const CallHistoryLoadingState &) const = default;
};

// Both lists, the signed-in user and the store the page reads caller names from
// (compared by identity).
struct CallHistoryLoadedState {
    QList<MyCall> myCallsList;
    QList<MissedCall> missedCallsList;
    User user;
    const TelephonyDataStoreRepository *telephonyData = nullptr;

    bool operator==(const CallHistoryLoadedState &) const = default;

    // An absent list keeps the current one.
    CallHistoryLoadedState copyWith(const TelephonyDataStoreRepository *telephony, const User &signedIn,
        std::optional<QList<MyCall>> myCalls = std::nullopt,
        std::optional<QList<MissedCall>> missedCalls = std::nullopt) const
    {
        CallHistoryLoadedState next = *this;
        next.telephonyData = telephony;
        next.user = signedIn;
        if (myCalls)
            next.myCallsList = std::move(*myCalls);
        if (missedCalls)
            next.missedCallsList = std::move(*missedCalls);
        return next;
    }
};

// A failed load, with the text the user may read.
struct CallHistoryErrorState {
    QString message;
    bool operator==(const CallHistoryErrorState &) const = default;
};

using CallHistoryState = std::variant<CallHistoryLoadingState, CallHistoryLoadedState, CallHistoryErrorState>;

} // namespace telvana
