#pragma once

#include "bloc/contact_book/contact_book_view_args.h"
#include "ui/elements/menu_tile.h"

#include <QPointer>
#include <functional>

class QWidget;

namespace telvana
{

class CallActions;
class ContactBookBloc;
class ContactPageClientActionView;
class EventsListenerRegistry;
class MiniCrmRepository;
class RepositoryRegistry;
class VoIPBloc;

// What the client pages are opened over: the shared contact book, the
// telephony, the mini-CRM with its events, and where calls are shown.
struct ClientScreens {
    ContactBookBloc *book = nullptr;
    CallActions *calls = nullptr;
    EventsListenerRegistry *events = nullptr;
    MiniCrmRepository *miniCrm = nullptr;
    VoIPBloc *voip = nullptr; // told the name of a saved client
    std::function<void(const QString &number)> callScreen;
    // The SMS chat with a phone and the client's visitor id ("Message",
    // "SMS"; the id may be empty); empty: none.
    std::function<void(const QString &phone, const QString &googleClientId)> openSms;
    // The repositories of the caller insight page ("Vistrel"); null: none.
    RepositoryRegistry *registry = nullptr;
};

// The client page and the client editor for the rows of a contact book over
// these screens; the SMS chat and the insight page are the caller's links when
// given, else the screens' (the client page uses them too).
ClientRowLinks clientRowLinks(const ClientScreens &screens, ClientRowLinks given = {});

// The row menu of a number (call history, clients on site): create a client
// or edit it, add the number to a client, its SMS chat and the insight page.
// `callerBloc`: the state object the client editor refreshes after a save.
// The actions given are kept.
MenuTile::Actions clientMenuActions(QWidget *context, const ClientScreens &screens, bool crmIntegrationExists,
    QPointer<QObject> callerBloc = {}, MenuTile::Actions given = {});

// The main page's "Create new contact": the editor in create mode with an
// empty phone and name (Save disabled at first); after a save the contact
// book loads page 1 again, showing loading.
ContactPageClientActionView *openCreateContactEditor(QWidget *context, const ClientScreens &screens);

} // namespace telvana
