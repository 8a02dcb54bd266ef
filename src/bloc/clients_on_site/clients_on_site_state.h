/*
 * Holds the loading, loaded and error states the clients-on-site tab draws, each compared member
 * by member so that the view can drop a state equal to the one it already shows.
 */
#pragma once

#include "models/client_on_site.h"
#include "models/user.h"

#include <QList>
#include <variant>

namespace telvana
{

struct ClientsOnSiteLoadingState {
    bool operator==(const ClientsOnSiteLoadingState &) const = default;
};

// The visitors now on the site and the signed-in user.
struct ClientsOnSiteLoadedState {
    QList<ClientOnSite> clientsOnSite;
    User user;
    bool operator==(const ClientsOnSiteLoadedState &) const = default;
};

struct ClientsOnSiteErrorState {
    QString message;
    bool operator==(const ClientsOnSiteErrorState &) const = default;
};

using ClientsOnSiteState = std::variant<ClientsOnSiteLoadingState, ClientsOnSiteLoadedState, ClientsOnSiteErrorState>;

} // namespace telvana
