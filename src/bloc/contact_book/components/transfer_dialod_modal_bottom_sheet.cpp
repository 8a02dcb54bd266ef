/*
 * Opens the contact book in transferDialog mode as a bottom sheet and reports how it ended. The
 * book's callback and the frame's destroyed handler share one optional: the first fills it on a
 * hand-over, the second passes it to closed, still empty when nobody was chosen.
 */
#include "bloc/contact_book/components/transfer_dialod_modal_bottom_sheet.h"

#include "app/app_logs.h"
#include "bloc/contact_book/components/contact_book_modal_bottom_sheet.h"
#include "bloc/contact_book/contact_book_view.h"
#include "ui/navigator/navigator.h"

#include <memory>

namespace telvana
{

namespace
{
constexpr int kTitleMargin = 10;
} // namespace

ContactBookModalBottomSheet *transferDialodModalBottomSheet(QWidget *context, const ModalBottomSheet &sheet,
    SearchTextController *search, const ContactBookSheetScope &scope,
    std::function<void(const std::optional<TransferDialog> &)> closed)
{
    Navigator *navigator = Navigator::of(context);
    // ContactBookView calls into the book in its constructor, so a null one has to be stopped
    // here. closed is not called on this path.
    if (!navigator || !scope.book) {
        log.w("transferDialodModalBottomSheet", QStringLiteral("no navigator or contact book to open from"));
        return nullptr;
    }
    // What the sheet closes with; delivered once, when it goes.
    auto result = std::make_shared<std::optional<TransferDialog>>();
    ContactBookViewArgs args;
    args.mode = ContactBookMode::transferDialog;
    args.searchController = search;
    args.phone = sheet.number;
    args.callerBloc = sheet.stateObject;
    args.dialogId = sheet.dialogId;
    args.clientLinks = scope.clientLinks;
    // The book closes its sheet after "Send"; the choice is kept until then.
    args.onDialogTransferred = [result](const QString &toManagerId, const QString &message) {
        *result = TransferDialog { toManagerId, message };
    };
    auto *book = new ContactBookView(scope.book, scope.calls, args);
    auto *frame = new ContactBookModalBottomSheet(QStringLiteral("Transfer dialog"), kTitleMargin, std::nullopt, book);
    frame->setObjectName(QStringLiteral("transferDialodModalBottomSheet"));
    // destroyed fires from the QObject destructor, when the frame's own parts are already gone, so
    // the lambda uses only its captures. The view fills result after closeRouteOf returns, so the
    // frame must outlive that call.
    QObject::connect(frame, &QObject::destroyed, [result, closed] {
        if (closed)
            closed(*result);
    });
    navigator->showBottomSheet(frame);
    return frame;
}

} // namespace telvana
