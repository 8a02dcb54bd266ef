/*
 * Decides what a dialog's header offers: the action entries for ordinary and SMS dialogs, and the
 * title and phone to show. Each result depends only on the arguments, and entries come out in the
 * order they are appended here.
 */
#include "bloc/messenger_dialog_chat/components/dialog_header_rules.h"

namespace telvana
{

QList<DialogActionItem> dialogActionItems(const DialogMenuInputs &in)
{
    const bool hasPhone = !in.phone.isEmpty();
    // Either CRM flag hides the mini-CRM items.
    const bool noExternalCrm = !in.crmIntegrationEnabled && !in.crmIntegrationExists;
    // With a phone, no client id and neither CRM flag, the result is call, create contact, add to
    // existing, Vistrel info and transfer. Without a phone and with neither flag, only the last
    // two remain.
    QList<DialogActionItem> items;
    if (hasPhone)
        items.append({ DialogAction::call, QStringLiteral("Call"), QStringLiteral("call") });
    if (hasPhone && noExternalCrm && in.clientId)
        items.append({ DialogAction::editContact, QStringLiteral("Edit contact"), QStringLiteral("edit") });
    if (hasPhone && noExternalCrm && !in.clientId) {
        items.append({ DialogAction::createContact, QStringLiteral("Create contact"), QStringLiteral("add_contact") });
        items.append(
            { DialogAction::addToExisting, QStringLiteral("Add to existing"), QStringLiteral("add_to_contact") });
    }
    items.append({ DialogAction::vistrelInfo, QStringLiteral("Vistrel info"), QStringLiteral("vistrel_info") });
    // With a phone the CRM hand-off lives in the strip under the bar.
    if (!hasPhone && in.crmIntegrationEnabled && in.crmIntegrationExists && !in.disableRequestContactsDataToCRM
        && !in.unnamedWebChat)
        items.append({ DialogAction::sendClientDataToCrm, QStringLiteral("Send client data to CRM"),
            QStringLiteral("sendToCRM") });
    items.append(
        { DialogAction::transferDialog, QStringLiteral("Transfer dialog"), QStringLiteral("transfer_dialog") });
    return items;
}

// Calling is offered unconditionally here. The client id counts by presence, so an id of 0 still
// gives "Edit contact".
QList<DialogActionItem> smsDialogActionItems(bool hasDialog, std::optional<qint64> clientId, bool externalCrm)
{
    QList<DialogActionItem> items;
    items.append({ SmsDialogAction::call, QStringLiteral("Call"), QStringLiteral("call") });
    if (clientId && !externalCrm)
        items.append({ SmsDialogAction::editContact, QStringLiteral("Edit contact"), QStringLiteral("edit") });
    if (!clientId && !externalCrm) {
        items.append(
            { SmsDialogAction::createContact, QStringLiteral("Create contact"), QStringLiteral("add_contact") });
        items.append(
            { SmsDialogAction::addToExisting, QStringLiteral("Add to existing"), QStringLiteral("add_to_contact") });
    }
    // Without a dialog this entry and the transfer stay in the list, but with false as their last
    // field.
    items.append(
        { SmsDialogAction::vistrelInfo, hasDialog ? QStringLiteral("Vistrel info") : QStringLiteral("No vistrel info"),
            QStringLiteral("vistrel_info"), hasDialog });
    items.append({ SmsDialogAction::transferDialog, QStringLiteral("Transfer dialog"),
        QStringLiteral("transfer_dialog"), hasDialog });
    return items;
}

// The first match wins, and an existing CRM integration skips the mini-CRM name. A mini-CRM name
// that is set but empty is returned as it is, while an empty chatFio falls back to dialogName.
QString dialogTitleText(const DialogTitleInputs &in)
{
    if (in.loaded && in.miniCrmClientName && !in.crmIntegrationExists)
        return *in.miniCrmClientName;
    if (in.loaded && !in.chatFio.isEmpty())
        return in.chatFio;
    return in.dialogName;
}

// An empty phone becomes no value, so the caller need not test for an empty string.
std::optional<QString> dialogTitlePhone(const DialogTitleInputs &in)
{
    if (in.loaded && !in.chatPhone.isEmpty())
        return in.chatPhone;
    return std::nullopt;
}

} // namespace telvana
