#pragma once

#include "models/client.h"

namespace telvana
{

// One page (or several accumulated pages) of mini-CRM clients.
struct ClientsData {
    QList<Client> clients;
    qint64 total = 0;
    qint64 currentPage = 1;
    qint64 nextPage = 1; // equal to currentPage when there is no further page

    // From a Hydra collection page of the mini-CRM asked for `requestedPage` (fifty items a
    // page): the page numbers of "hydra:view" count only on a full page.
    static ClientsData fromHydraPage(const Json &page, qint64 requestedPage);

    bool operator==(const ClientsData &other) const
    {
        return currentPage == other.currentPage && nextPage == other.nextPage && clients == other.clients
            && total == other.total;
    }
};

inline constexpr int miniCrmPageSize = 50;

} // namespace telvana
