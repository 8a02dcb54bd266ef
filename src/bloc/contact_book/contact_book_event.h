#pragma once

#include "models/clients_data.h"
#include "models/contact_book.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

// Loads the book: through the five-second cache for the unsearched first page,
// directly for a search or a further page of clients.
struct ContactBookLoadEvent {
    bool showLoading = false;
    qint64 page = 1;
    std::optional<ClientsData> currentClientsData; // the pages shown so far, to append to
    std::optional<QList<Department>> departmentsFromStore;
    std::optional<QList<Employee>> employeesFromStore;
};
struct ContactBookOnlineFilterEvent {
    bool onlyOnline = false;
};
struct ContactBookAddDepartmentFilterEvent {
    QString departmentId; // a department id or "none"
};
struct ContactBookRemoveDepartmentFilterEvent {
    QString departmentId;
};
struct ContactBookClientsSearchEvent {
    QString search;
};
struct ContactBookMiniCrmRemoveContactEvent {
    qint64 id = 0;
};
struct ContactBookMainTabChangedEvent {
    int tabIndex = 0;
};
// The main page was built with its fresh, empty search field: a search left
// over from a sheet or from an earlier visit is dropped.
struct ContactBookMainPageShownEvent {
};
// Added by the state object itself when the cache delivers a refreshed book.
struct ContactBookDeferredUpdateEvent {
    ContactBook contactBook;
};

using ContactBookEvent
    = std::variant<ContactBookLoadEvent, ContactBookOnlineFilterEvent, ContactBookAddDepartmentFilterEvent,
        ContactBookRemoveDepartmentFilterEvent, ContactBookClientsSearchEvent, ContactBookMiniCrmRemoveContactEvent,
        ContactBookMainTabChangedEvent, ContactBookMainPageShownEvent, ContactBookDeferredUpdateEvent>;

} // namespace telvana
