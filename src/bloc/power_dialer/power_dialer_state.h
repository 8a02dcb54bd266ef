#pragma once

#include "bloc/abstract_state.h"
#include "models/power_dialer.h"

#include <optional>
#include <variant>

namespace telvana
{

// The dialer with its flags and the current campaign row. Two loaded states
// that differ only in the row are equal, so a row change alone is not shown.
struct PowerDialerLoadedState : AbstractState {
    bool isPaused = false;
    bool isTimer = false; // a countdown is shown
    int timeToCall = 0; // seconds left on the countdown
    bool isStarted = false;
    bool campaignsHasNumbersForPowerDialer = false;
    bool hasAccessToPowerDialer = false;
    std::optional<PowerDialer> powerDialerData;

    bool operator==(const PowerDialerLoadedState &other) const
    {
        return isPaused == other.isPaused && isTimer == other.isTimer && timeToCall == other.timeToCall
            && isStarted == other.isStarted
            && campaignsHasNumbersForPowerDialer == other.campaignsHasNumbersForPowerDialer
            && hasAccessToPowerDialer == other.hasAccessToPowerDialer;
    }

    // Each absent argument keeps the current value.
    struct Change {
        std::optional<bool> isPaused;
        std::optional<bool> isTimer;
        std::optional<int> timeToCall;
        std::optional<bool> isStarted;
        std::optional<bool> campaignsHasNumbersForPowerDialer;
        std::optional<bool> hasAccessToPowerDialer;
        std::optional<PowerDialer> powerDialerData;
    };
    PowerDialerLoadedState copyWith(const Change &c) const
    {
        PowerDialerLoadedState s = *this;
        s.isPaused = c.isPaused.value_or(isPaused);
        s.isTimer = c.isTimer.value_or(isTimer);
        s.timeToCall = c.timeToCall.value_or(timeToCall);
        s.isStarted = c.isStarted.value_or(isStarted);
        s.campaignsHasNumbersForPowerDialer
            = c.campaignsHasNumbersForPowerDialer.value_or(campaignsHasNumbersForPowerDialer);
        s.hasAccessToPowerDialer = c.hasAccessToPowerDialer.value_or(hasAccessToPowerDialer);
        if (c.powerDialerData)
            s.powerDialerData = c.powerDialerData;
        return s;
    }
};

// A row is being fetched.
struct PowerDialerLoadingState : AbstractState {
    bool operator==(const PowerDialerLoadingState &) const = default;
};

// The last handler failed.
struct PowerDialerErrorState : AbstractState {
    bool operator==(const PowerDialerErrorState &) const = default;
};

using PowerDialerState = std::variant<PowerDialerLoadedState, PowerDialerLoadingState, PowerDialerErrorState>;

// What the panel tells the employee once, beside the states.
enum class PowerDialerNotice {
    tooManyCalls, // Start while the call engine holds its maximum of calls: nothing was dialled
};

struct PowerDialerPresentationEvent {
    PowerDialerNotice notice = PowerDialerNotice::tooManyCalls;
    bool operator==(const PowerDialerPresentationEvent &) const = default;
};

} // namespace telvana
