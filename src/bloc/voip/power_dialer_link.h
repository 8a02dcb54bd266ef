#pragma once

namespace telvana
{

// What the call engine asks of and tells the power dialer. The power dialer
// implements it; without one the engine behaves as if it never runs.
class PowerDialerLink
{
public:
    virtual ~PowerDialerLink() = default;

    // Loading, or loaded with access, numbers, started and not paused.
    virtual bool isPowerDialerStarted() const = 0;
    // In its loaded state at all.
    virtual bool isLoaded() const = 0;
    // Loaded with access, numbers, started and not paused.
    virtual bool isLoadedAndRunning() const = 0;
    // The current row is the last number of the campaign.
    virtual bool isCurrentRowLast() const = 0;

    virtual void setPause(bool paused) = 0;
    virtual void callEnded() = 0;
    virtual void start() = 0;
    virtual void sendCallStatus(bool ok) = 0;
};

} // namespace telvana
