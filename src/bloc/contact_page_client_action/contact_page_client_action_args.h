#pragma once

#include "models/client.h"
#include "models/client_contact.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

// What every opener of the client editor gives it.
struct ContactPageClientActionArgs {
    bool crmIntegrationExists = false; // the project works with an external CRM
    bool initialSaveDisabled = false; // the Save button starts disabled
    // The state object of the screen that opened the editor: it decides what
    // the editor refreshes after a save. None when nothing needs refreshing.
    QPointer<QObject> callerBloc;
    std::optional<Client> client; // a client to show without fetching it (create mode)

    bool operator==(const ContactPageClientActionArgs &other) const
    {
        return crmIntegrationExists == other.crmIntegrationExists && initialSaveDisabled == other.initialSaveDisabled
            && callerBloc == other.callerBloc && client == other.client;
    }
};

// A new client made from a template client.
struct CreateContactPageClientActionArgs : ContactPageClientActionArgs {
    bool operator==(const CreateContactPageClientActionArgs &) const = default;
};

// A stored client fetched by its id.
struct EditContactPageClientActionArgs : ContactPageClientActionArgs {
    std::optional<qint64> id; // the client's mini-CRM id
    std::optional<QString> number; // the phone of the call, dialog or row that opened the editor
    bool operator==(const EditContactPageClientActionArgs &) const = default;
};

// A stored client fetched by its id, with one new phone appended.
struct AddContactPageClientActionArgs : ContactPageClientActionArgs {
    qint64 id = 0;
    ClientContact contact; // its value is the editor's number
    bool operator==(const AddContactPageClientActionArgs &) const = default;
};

using AnyContactPageClientActionArgs
    = std::variant<CreateContactPageClientActionArgs, EditContactPageClientActionArgs, AddContactPageClientActionArgs>;

inline const ContactPageClientActionArgs &baseArgs(const AnyContactPageClientActionArgs &args)
{
    return std::visit([](const auto &a) -> const ContactPageClientActionArgs & { return a; }, args);
}

// The phone the editor was opened for: add mode the appended phone, edit mode
// the given number, create mode none.
inline std::optional<QString> argsNumber(const AnyContactPageClientActionArgs &args)
{
    if (const auto *edit = std::get_if<EditContactPageClientActionArgs>(&args))
        return edit->number;
    if (const auto *add = std::get_if<AddContactPageClientActionArgs>(&args))
        return add->contact.value;
    // A client made for a number (a caller's, a visitor's): the template's phone.
    if (const auto *create = std::get_if<CreateContactPageClientActionArgs>(&args); create && create->client)
        if (const std::optional<ClientContact> phone = create->client->getMainPhone(); phone && !phone->value.isEmpty())
            return phone->value;
    return std::nullopt;
}

// The client to edit: the args' id in add and edit mode, the template's in create mode.
inline std::optional<qint64> argsClientId(const AnyContactPageClientActionArgs &args)
{
    if (const auto *edit = std::get_if<EditContactPageClientActionArgs>(&args))
        return edit->id;
    if (const auto *add = std::get_if<AddContactPageClientActionArgs>(&args))
        return add->id;
    const auto &create = std::get<CreateContactPageClientActionArgs>(args);
    return create.client ? create.client->id : std::nullopt;
}

// A new direction as the openers and the editor make it: name "work", marked
// new, with a temporary id unique in this process.
ClientContact newClientDirection(ClientContactType type, const QString &value);

} // namespace telvana
