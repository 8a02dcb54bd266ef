#pragma once

#include "models/client_on_site.h"

#include <QList>
#include <variant>

namespace telvana
{

struct ClientsOnSiteLoadEvent {
};
// The cache's background refresh brought a fresh list.
struct ClientsOnSiteDeferredUpdateEvent {
    QList<ClientOnSite> clientsOnSite;
};

using ClientsOnSiteEvent = std::variant<ClientsOnSiteLoadEvent, ClientsOnSiteDeferredUpdateEvent>;

} // namespace telvana
