#pragma once

#include "models/inside_info.h"
#include "models/vistrel_settings.h"

#include <QString>
#include <variant>

namespace telvana
{

struct InsideInfoQOREmptyState {
    bool operator==(const InsideInfoQOREmptyState &) const = default;
};

struct InsideInfoQORLoadingState {
    bool operator==(const InsideInfoQORLoadingState &) const = default;
};

// The history of `clientId` with the insight settings read when it arrived;
// `receivedAt` (ms since the epoch) is set by live fetches only, so each live
// fetch is a new state.
struct InsideInfoQORLoadedState {
    QString clientId;
    InsideInfo insideInfo;
    VistrelSettings vistrelSettings;
    bool isLive = false;
    qint64 receivedAt = 0;
    bool operator==(const InsideInfoQORLoadedState &) const = default;
};

struct InsideInfoQORErrorState {
    QString message;
    bool showMessage = true;
    bool operator==(const InsideInfoQORErrorState &) const = default;
};

using InsideInfoQORState = std::variant<InsideInfoQOREmptyState, InsideInfoQORLoadingState, InsideInfoQORLoadedState,
    InsideInfoQORErrorState>;

} // namespace telvana
