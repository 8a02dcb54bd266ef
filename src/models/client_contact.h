#pragma once

#include "models/client_contact_type.h"
#include "models/json_read.h"

namespace telvana
{

// One direction of a client: a phone number, an e-mail address or a messenger link.
struct ClientContact {
    std::optional<QString> atId; // absent for a direction not yet saved
    qint64 id = 0;
    ClientContactType type = ClientContactType::unknown;
    QString name; // the label ("work" for new ones)
    QString value;
    bool isNew = false; // made in the editor

    // "type" is read by its text form, lower-cased; it must then be one of the four names.
    static ClientContact fromJson(const Json &j);
    Json toJson() const;

    // Equality over type, name, value and id (neither atId nor isNew).
    bool operator==(const ClientContact &other) const
    {
        return type == other.type && name == other.name && value == other.value && id == other.id;
    }
};

} // namespace telvana
