#pragma once

#include <chrono>
#include <functional>

namespace telvana
{

// When an events channel opens again after its stream failed or ended.
// The first attempt after a working connection goes at once; while attempts
// keep failing (no handshake, or a connection that did not stay up for
// `stableAfter`) each further one waits a growing, jittered delay, so that a
// refusing server does not make the client spin.
struct EventsReconnectPolicy {
    std::chrono::milliseconds initialDelay { 500 };
    std::chrono::milliseconds maxDelay { 30000 };
    std::chrono::milliseconds stableAfter { 10000 };
    // A number in [0, 1); empty: the process's random generator.
    std::function<double()> random;

    // The wait before attempt number `failures` in a row (1 = the first one).
    std::chrono::milliseconds delayFor(int failures) const;
};

} // namespace telvana
