#pragma once

#include "bloc/contact_book/contact_book_event.h"
#include "bloc/contact_book/contact_book_modes.h"

#include <QString>

#include <functional>
#include <optional>

namespace telvana {

class CallActions;

// What a contact book view is opened with (one mode per opener).
struct ContactBookViewArgs {
    ContactBookMode mode = ContactBookMode::isMain;
    // The enclosing sheet's rebuild callback: the search fields and the
    // department filter call it after a change.
    std::function<void()> setSheetState;
    // The shared search text; none: the view keeps its own, empty at start.
    SearchTextController *searchController = nullptr;
    std::optional<QString> phone;    // select contact: the number to add to a client
    std::optional<QString> dialogId; // transfer dialog: the messenger dialog handed over
    // Transfer dialog: the result of the sheet (the colleague's messenger id
    // and the accompanying message); the view then closes its sheet.
    std::function<void(const QString &toManagerId, const QString &message)> onDialogTransferred;
    TimerFactory timers; // none: the event loop's timers
};

// Where the tabs of a contact book view send their events.
using ContactBookEventSink = std::function<void(const ContactBookEvent &)>;

} // namespace telvana
