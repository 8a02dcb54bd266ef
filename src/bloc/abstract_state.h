#pragma once

namespace telvana
{

// Base of the feature states. A state compares by value over its own fields:
// each state declares `bool operator==(const XState &) const = default;`, and the
// base itself holds nothing that takes part in equality.
struct AbstractState {
    bool operator==(const AbstractState &) const = default;
};

} // namespace telvana
