#pragma once

#include "models/missed_call.h"
#include "models/my_call.h"

#include <QList>
#include <variant>

namespace telvana
{

// Loads both lists through the caches (the page, its reload button, a call
// end, the connection coming back, a contact saved from a row).
struct CallHistoryLoadEvent {
};
// The my-calls cache's background refresh brought a fresher list.
struct CallHistoryDeferredUpdateMyCallsListEvent {
    QList<MyCall> myCallsList;
};
// The missed-calls cache's background refresh brought a fresher list.
struct CallHistoryDeferredUpdateMissedCallsListEvent {
    QList<MissedCall> missedCallsList;
};
// The contact book finished its first load: empty the caches, then load.
struct CallHistoryRefreshWithContactBookEvent {
};

using CallHistoryEvent = std::variant<CallHistoryLoadEvent, CallHistoryDeferredUpdateMyCallsListEvent,
    CallHistoryDeferredUpdateMissedCallsListEvent, CallHistoryRefreshWithContactBookEvent>;

} // namespace telvana
