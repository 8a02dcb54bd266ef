#pragma once

#include "models/client.h"
#include "models/client_contact.h"
#include "models/text_field_data.h"

#include <QList>
#include <optional>
#include <variant>

namespace telvana
{

class MiniCrmRepository;

struct ContactPageClientActionLoadEvent {
    MiniCrmRepository *repository = nullptr; // to read the client from; the editor's own when none
    bool isDisabledSaveBtn = false;
    bool crmIntegrationExists = false;
    std::optional<Client> client; // shown without fetching when given
    std::optional<ClientContact> contact; // a direction to append
};
struct ContactPageClientActionSaveEvent {
    QList<TextFieldData> directions; // the page's rows
    std::optional<qint64> clientId;
    QString fullName;
};
struct ContactPageClientActionRemoveDirectionEvent {
    qint64 id = 0;
    ClientContactType type = ClientContactType::unknown;
};
struct ContactPageClientActionAddNewDirectionEvent {
    ClientContact contact;
};
struct ContactPageClientActionDisabledSaveBtnEvent {
    bool isDisabled = false;
};
// Loads again after a failure or when the connection is back: the opener's
// arguments stay, saving starts disabled, and after a failed save the client
// as it was being edited comes back rather than the stored one.
struct ContactPageClientActionReloadEvent {
};

using ContactPageClientActionEvent = std::variant<ContactPageClientActionLoadEvent, ContactPageClientActionSaveEvent,
    ContactPageClientActionRemoveDirectionEvent, ContactPageClientActionAddNewDirectionEvent,
    ContactPageClientActionDisabledSaveBtnEvent, ContactPageClientActionReloadEvent>;

} // namespace telvana
