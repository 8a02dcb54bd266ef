/*
 * Maps each kind of client direction to its serialised name and to the texts shown in the editor.
 * The names are also the source for the reverse lookup, so reading and writing cannot drift apart.
 * The editor texts go through translate() at each call, while the serialised names must not be
 * translated.
 */
#include "models/client_contact_type.h"

#include "services/localization.h"

namespace telvana
{

QString clientContactTypeName(ClientContactType type)
{
    switch (type) {
    case ClientContactType::phone:
        return QStringLiteral("phone");
    case ClientContactType::email:
        return QStringLiteral("email");
    case ClientContactType::messenger:
        return QStringLiteral("messenger");
    case ClientContactType::unknown:
        // Without a default label, a compiler that warns about unhandled enumerators will point at
        // these switches when a kind is added.
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<ClientContactType> clientContactTypeFromName(const QString &name)
{
    // Compares with the names from clientContactTypeName, case-sensitively: "phone" matches,
    // "Phone" gives none. A new kind must be added to this list too, or its name will not be
    // recognised.
    for (auto t : { ClientContactType::phone, ClientContactType::email, ClientContactType::messenger,
             ClientContactType::unknown })
        if (clientContactTypeName(t) == name)
            return t;
    return std::nullopt;
}

QString contactHitText(ClientContactType type)
{
    switch (type) {
    case ClientContactType::phone:
        return translate("Enter phone number");
    case ClientContactType::email:
        return translate("Enter email address");
    case ClientContactType::messenger:
        return translate("Enter messenger data");
    case ClientContactType::unknown:
        break;
    }
    // Unknown still gets a hint, unlike the two functions below, which return an empty text for
    // it.
    return translate("Enter name");
}

QString toManyContactsText(ClientContactType type)
{
    switch (type) {
    case ClientContactType::phone:
        // The number in these texts has to agree with maxClientDirectionsPerKind, which sets the
        // limit; changing one means changing the other.
        return translate("You can add up to 5 numbers to the contact");
    case ClientContactType::email:
        return translate("You can add up to 5 emails to the contact");
    case ClientContactType::messenger:
        return translate("You can add up to 5 messenger links to the contact");
    case ClientContactType::unknown:
        break;
    }
    return {};
}

QString addButtonText(ClientContactType type)
{
    switch (type) {
    case ClientContactType::phone:
        return translate("Add new number");
    case ClientContactType::email:
        return translate("Add new email");
    case ClientContactType::messenger:
        return translate("Add new messenger");
    case ClientContactType::unknown:
        break;
    }
    return {};
}

} // namespace telvana
