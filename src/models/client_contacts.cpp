/*
 * Sorts a flat JSON list of directions into one list per kind, joins them again for writing, and
 * removes single entries by id. Within a kind the order is kept, but across kinds it is not: an
 * e-mail followed by a phone is written back as phone, then e-mail.
 */
#include "models/client_contacts.h"

namespace telvana
{

using namespace json;

ClientContacts ClientContacts::fromJson(const Json &list)
{
    ClientContacts contacts;
    // Every element is parsed before the first is filed, unknown ones included, so even an element
    // that will be dropped must have its required fields.
    const auto all = readList<ClientContact>(list, ClientContact::fromJson);
    for (const auto &c : all) {
        switch (c.type) {
        case ClientContactType::phone:
            contacts.phones.append(c);
            break;
        case ClientContactType::email:
            contacts.emails.append(c);
            break;
        case ClientContactType::messenger:
            contacts.messengers.append(c);
            break;
        case ClientContactType::unknown:
            break;
        }
    }
    return contacts;
}

Json ClientContacts::toJson() const
{
    Json out = Json::array();
    // The loop goes over pointers, so the three lists are not copied.
    for (const auto *list : { &phones, &emails, &messengers })
        for (const auto &c : *list)
            out.push_back(c.toJson());
    return out;
}

ClientContacts ClientContacts::removeDirection(const ClientContacts &contacts, ClientContactType type, qint64 id)
{
    ClientContacts next = contacts;
    // Each match is removed, not just the first: ids 7, 7, 9 with id 7 leave only 9. An id found
    // in no entry leaves the list as it was.
    auto byId = [id](const ClientContact &c) { return c.id == id; };
    switch (type) {
    case ClientContactType::phone:
        next.phones.removeIf(byId);
        break;
    case ClientContactType::email:
        next.emails.removeIf(byId);
        break;
    case ClientContactType::messenger:
        next.messengers.removeIf(byId);
        break;
    case ClientContactType::unknown:
        break;
    }
    return next;
}

} // namespace telvana
