#pragma once

#include "models/power_dialer.h"

#include <variant>

namespace telvana
{

class PowerDialerVoip;

// The employee's current row is re-read from the stored user's flags.
struct PowerDialerLoadEvent {
};
// Fetch the employee's current row and dial it through the call engine.
struct PowerDialerStartEvent {
    PowerDialerVoip *voip = nullptr;
};
// A power-dialer call ended other than by failure while the dialer runs.
struct PowerDialerCallEndedEvent {
    PowerDialerVoip *voip = nullptr;
};
// Acknowledge the outcome of the row's call to the service.
struct PowerDialerSendCallStatusEvent {
    PowerDialerCallCompletionStatus status = PowerDialerCallCompletionStatus::fail;
};
struct PowerDialerSetPauseEvent {
};
struct PowerDialerSetTimerValueEvent {
    bool isTimer = false;
};
struct PowerDialerSetTimeForTimerEvent {
    int seconds = 0;
};
struct PowerDialerHasNewNumbersEvent {
    bool hasNumbers = false;
};
struct PowerDialerStaffWasAddedToPowerDialerEvent {
};

using PowerDialerEvent = std::variant<PowerDialerLoadEvent, PowerDialerStartEvent, PowerDialerCallEndedEvent,
    PowerDialerSendCallStatusEvent, PowerDialerSetPauseEvent, PowerDialerSetTimerValueEvent,
    PowerDialerSetTimeForTimerEvent, PowerDialerHasNewNumbersEvent, PowerDialerStaffWasAddedToPowerDialerEvent>;

} // namespace telvana
