/*
 * Opens a bottom sheet with a contact book in which a client is picked for a given number. The
 * checks come first, so a missing navigator or book returns null with nothing created. Then the
 * search controller, the book view and the frame around it are made in that order, and the
 * navigator shows the frame.
 */
#include "bloc/contact_book/components/add_contact_to_existing_modal_bottom_sheet.h"

#include "app/app_logs.h"
#include "bloc/contact_book/components/contact_book_modal_bottom_sheet.h"
#include "bloc/contact_book/contact_book_view.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/styles.h"

namespace telvana
{

namespace
{
constexpr int kTitleMargin = 6;
} // namespace

ContactBookModalBottomSheet *addContactToExistingModalBottomSheet(
    QWidget *context, const ModalBottomSheet &sheet, const ContactBookSheetScope &scope, std::function<void()> closed)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator || !scope.book) {
        log.w("addContactToExistingModalBottomSheet", QStringLiteral("no navigator or contact book to open from"));
        return nullptr;
    }
    // The sheet keeps a search of its own.
    auto *search = new SearchTextController;
    ContactBookViewArgs args;
    args.mode = ContactBookMode::selectContact;
    args.searchController = search;
    args.phone = sheet.number;
    args.callerBloc = sheet.stateObject;
    args.clientLinks = scope.clientLinks;
    auto *book = new ContactBookView(scope.book, scope.calls, args);
    auto *frame = new ContactBookModalBottomSheet(
        QStringLiteral("Select contact"), kTitleMargin, int(styles::getModalHeight()), book);
    frame->setObjectName(QStringLiteral("addContactToExistingModalBottomSheet"));
    // The frame is made last but owns the search controller, which therefore lives as long as the
    // sheet.
    search->setParent(frame);
    // Connected before the sheet is shown, so closed runs however the sheet goes away.
    if (closed)
        QObject::connect(frame, &QObject::destroyed, [closed] { closed(); });
    navigator->showBottomSheet(frame);
    return frame;
}

} // namespace telvana
