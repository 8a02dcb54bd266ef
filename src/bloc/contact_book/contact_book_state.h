#pragma once

#include "models/contact_book.h"
#include "models/user.h"

#include <QString>
#include <QStringList>
#include <variant>

namespace telvana
{

struct ContactBookLoadingState {
    bool operator==(const ContactBookLoadingState &) const = default;
};

struct ContactBookLoadedState {
    QString extensionNumber; // the signed-in employee's
    QString host; // the account's host
    ContactBook contactBook;
    bool onlyOnline = true;
    QStringList onlyDepartments; // department ids in the order chosen; "none": without a department
    QString search;
    bool crmIntegrationExists = false;
    User user;
    int currentMainTabIndex = 0;
    int currentClientsSubTabIndex = 0;

    bool operator==(const ContactBookLoadedState &) const = default;
};

// Any two error states are equal: the same failure twice is shown once.
struct ContactBookErrorState {
    QString message;
    bool operator==(const ContactBookErrorState &) const { return true; }
};

using ContactBookState = std::variant<ContactBookLoadingState, ContactBookLoadedState, ContactBookErrorState>;

inline const ContactBookLoadedState *loadedContactBook(const ContactBookState &state)
{
    return std::get_if<ContactBookLoadedState>(&state);
}

} // namespace telvana
