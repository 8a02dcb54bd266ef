#pragma once

#include "models/client_contact.h"

#include <QList>

namespace telvana
{

// A client's directions in three lists (the editor adds at most five to each).
struct ClientContacts {
    QList<ClientContact> phones;
    QList<ClientContact> emails;
    QList<ClientContact> messengers;

    static ClientContacts empty() { return {}; }
    // From the "contactDirections" list: each element filed by its type, in the order met;
    // "unknown" elements are dropped, any other type fails.
    static ClientContacts fromJson(const Json &list);
    // The three lists one after the other: phones, e-mails, messenger links.
    Json toJson() const;

    // New lists without the directions of `type` whose id is `id`; unknown removes nothing.
    static ClientContacts removeDirection(const ClientContacts &contacts, ClientContactType type, qint64 id);

    bool operator==(const ClientContacts &) const = default;
};

} // namespace telvana
