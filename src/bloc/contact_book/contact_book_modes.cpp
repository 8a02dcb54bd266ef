/*
 * Gives the contact book's fixed rules as functions without state: which tabs a mode has, when a
 * search is sent, which button ends a row and when a row is disabled.
 */
#include "bloc/contact_book/contact_book_modes.h"

namespace telvana
{

QList<ContactBookTab> contactBookTabs(ContactBookMode mode)
{
    switch (mode) {
    case ContactBookMode::isMain:
        return { ContactBookTab::clients, ContactBookTab::employees, ContactBookTab::departments };
    case ContactBookMode::newCall:
    case ContactBookMode::transferCall:
        return { ContactBookTab::employees, ContactBookTab::departments };
    case ContactBookMode::selectContact:
        return { ContactBookTab::clients };
    case ContactBookMode::transferDialog:
        return { ContactBookTab::employees };
    }
    return {};
}

bool contactBookShowsTabBar(ContactBookMode mode)
{
    return mode != ContactBookMode::selectContact && mode != ContactBookMode::transferDialog;
}

bool contactBookSearchDue(const QString &text)
{
    // "an" has size 2 and is held back, "ann" is sent; empty text passes so that clearing the
    // field ends the search.
    return text.isEmpty() || text.size() >= 3;
}

RowButtonChoice contactRowButton(const RowButtonInput &input)
{
    switch (input.mode) {
    case ContactBookMode::transferCall:
        return { RowButtonKind::transfer, input.activeCallInProgress && !input.disabled };
    case ContactBookMode::transferDialog:
        return { RowButtonKind::transferDialog, !input.isMe && input.dialogId.has_value() && input.vrokId.has_value() };
    default:
        // Covers isMain, newCall and selectContact.
        return { RowButtonKind::call, !input.disabled };
    }
}

bool employeeRowDisabled(const Employee &employee, const QString &ownExtensionNumber)
{
    // The own row is disabled even while its employee is online.
    return employee.extensionNumber == ownExtensionNumber || employee.status != EmployeeStatus::online;
}

} // namespace telvana
