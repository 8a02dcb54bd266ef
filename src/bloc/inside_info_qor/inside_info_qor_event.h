#pragma once

#include <QString>
#include <variant>

namespace telvana
{

// Fetch the visitor's history with a loading view.
struct InsideInfoQORRequestEvent {
    QString clientId;
};
// Fetch again because the visitor is on the site now; no loading view.
struct InsideInfoQORAddClientLiveInSiteEvent {
    QString clientId;
};
// The view has shown the alert.
struct InsideInfoQORShowErrorMessageEvent {
    QString message;
};
struct InsideInfoQORSetEmptyStateEvent {
};

using InsideInfoQOREvent = std::variant<InsideInfoQORRequestEvent, InsideInfoQORAddClientLiveInSiteEvent,
    InsideInfoQORShowErrorMessageEvent, InsideInfoQORSetEmptyStateEvent>;

} // namespace telvana
