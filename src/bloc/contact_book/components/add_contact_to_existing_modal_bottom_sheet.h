#pragma once

#include "bloc/contact_book/contact_book_view_args.h"
#include "models/modal_bottom_sheet.h"

#include <functional>

class QWidget;

namespace telvana
{

class ContactBookModalBottomSheet;

// The "Select contact" sheet: the contact book in its select-contact mode,
// with a search of its own, to add `sheet.number` to a mini-CRM client (the
// add button of a row opens the client editor above the sheet). `closed`
// runs once when the sheet goes. Null when the context has no navigator or
// no contact book is given.
ContactBookModalBottomSheet *addContactToExistingModalBottomSheet(QWidget *context, const ModalBottomSheet &sheet,
    const ContactBookSheetScope &scope, std::function<void()> closed = {});

} // namespace telvana
