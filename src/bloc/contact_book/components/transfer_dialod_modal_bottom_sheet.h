#pragma once

#include "bloc/contact_book/contact_book_view_args.h"
#include "models/modal_bottom_sheet.h"
#include "models/transfer_dialog.h"

#include <functional>
#include <optional>

class QWidget;

namespace telvana
{

class ContactBookModalBottomSheet;

// The "Transfer dialog" sheet: the colleagues of the contact book, to hand
// the dialog `sheet.dialogId` over to one of them. `closed` runs once when
// the sheet goes: with the colleague's messenger id and the accompanying
// message after "Send", with nothing when the sheet was dismissed. Null when
// the context has no navigator or no contact book is given.
ContactBookModalBottomSheet *transferDialodModalBottomSheet(QWidget *context, const ModalBottomSheet &sheet,
    SearchTextController *search, const ContactBookSheetScope &scope,
    std::function<void(const std::optional<TransferDialog> &)> closed = {});

} // namespace telvana
