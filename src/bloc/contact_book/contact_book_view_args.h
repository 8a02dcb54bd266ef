#pragma once

#include "bloc/contact_book/contact_book_event.h"
#include "bloc/contact_book/contact_book_modes.h"
#include "bloc/contact_page_client_action/contact_page_client_action_args.h"
#include "services/helpers/unset_links.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace telvana
{

class CallActions;
class ContactBookBloc;

// The pages a client row opens, given by the route that shows the book (each
// gets the row as the context to open from). A link left unset only logs.
struct ClientRowLinks {
    // The client page (delete goes through the contact book state object).
    std::function<void(QWidget *context, const Client &client, bool crmIntegrationExists)> clientPage;
    // The client editor in edit or add mode.
    std::function<void(QWidget *context, const AnyContactPageClientActionArgs &args)> editor;
    std::function<void(QWidget *context, const QString &phone, const QString &googleClientId)> sms;
    std::function<void(QWidget *context, const QString &googleClientId, const std::optional<QString> &number)> insight;

    QStringList unsetLinks() const
    {
        return UnsetLinks()("clientPage", clientPage)("editor", editor)("sms", sms)("insight", insight).names();
    }
};

// What a contact book view is opened with (one mode per opener).
struct ContactBookViewArgs {
    ContactBookMode mode = ContactBookMode::isMain;
    // The enclosing sheet's rebuild callback: the search fields and the
    // department filter call it after a change.
    std::function<void()> setSheetState;
    // The shared search text; none: the view keeps its own, empty at start.
    SearchTextController *searchController = nullptr;
    std::optional<QString> phone; // select contact: the number to add to a client
    std::optional<QString> dialogId; // transfer dialog: the messenger dialog handed over
    // The state object of the screen that opened the book; the client editor
    // refreshes it after a save.
    QPointer<QObject> callerBloc;
    ClientRowLinks clientLinks;
    // Transfer dialog: the result of the sheet (the colleague's messenger id
    // and the accompanying message); the view then closes its sheet.
    std::function<void(const QString &toManagerId, const QString &message)> onDialogTransferred;
    TimerFactory timers; // none: the event loop's timers
};

// Where the tabs of a contact book view send their events.
using ContactBookEventSink = std::function<void(const ContactBookEvent &)>;

// What the contact book sheets borrow from the screen that opens them: the
// shared contact book, the telephony and the pages client rows open.
struct ContactBookSheetScope {
    ContactBookBloc *book = nullptr;
    CallActions *calls = nullptr;
    ClientRowLinks clientLinks;
};

} // namespace telvana
