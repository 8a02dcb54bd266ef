#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace telvana
{

// One entry of a dialog's actions menu: the value the menu reports, the
// label (an untranslated key), the popup-menu icon's name and whether it can
// be chosen.
struct DialogActionItem {
    int value = 0;
    QString label;
    QString icon;
    bool enabled = true;
    bool operator==(const DialogActionItem &) const = default;
};

// The values of the messenger dialog's menu.
namespace DialogAction
{
inline constexpr int vistrelInfo = 0;
inline constexpr int createContact = 1;
inline constexpr int addToExisting = 2;
inline constexpr int editContact = 3;
inline constexpr int call = 4;
inline constexpr int sendClientDataToCrm = 5;
inline constexpr int transferDialog = 6;
} // namespace DialogAction

// The values of the SMS chat's menu (numbered apart from the dialog's).
namespace SmsDialogAction
{
inline constexpr int vistrelInfo = 0;
inline constexpr int call = 1;
inline constexpr int createContact = 2;
inline constexpr int addToExisting = 3;
inline constexpr int editContact = 4;
inline constexpr int transferDialog = 5;
} // namespace SmsDialogAction

// What the dialog menu is built from each time it opens.
struct DialogMenuInputs {
    QString phone; // the loaded chat's phone; empty when not given
    std::optional<qint64> clientId; // the mini-CRM client held by the chat
    bool unnamedWebChat = false; // a "chat" dialog whose client has no name
    bool crmIntegrationExists = false;
    bool crmIntegrationEnabled = false;
    bool disableRequestContactsDataToCRM = false;
};

// The messenger dialog's menu, in its order.
QList<DialogActionItem> dialogActionItems(const DialogMenuInputs &inputs);

// The SMS chat's menu: the visitor item and the hand-over are enabled only
// while the number has an open SMS dialog.
QList<DialogActionItem> smsDialogActionItems(bool hasDialog, std::optional<qint64> clientId, bool externalCrm);

// What the dialog's title block shows.
struct DialogTitleInputs {
    bool loaded = false;
    std::optional<QString> miniCrmClientName; // the held mini-CRM client's full name
    bool crmIntegrationExists = false;
    QString chatFio; // the loaded chat's client name
    QString chatPhone; // the loaded chat's phone
    QString dialogName; // the dialog's own display name
};

QString dialogTitleText(const DialogTitleInputs &inputs);
std::optional<QString> dialogTitlePhone(const DialogTitleInputs &inputs);

} // namespace telvana
