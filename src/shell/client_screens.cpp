/*
 * Turns one set of shared objects, the ClientScreens, into the callbacks by which contact book
 * rows, number menus and the client page open further screens. The builders run early and the
 * callbacks later, so pages and widgets are held through QPointer and checked when a callback
 * runs. Where the set lacks an object, the callback that needs it stays empty, unless the caller
 * gave one, or does nothing. Editors are opened through openEditor(), the insight page through
 * openCallerInsightPage(). The callbacks copy plain pointers out of the set, so the objects behind
 * them have to outlive the callbacks.
 */
#include "shell/client_screens.h"

#include "app/app_logs.h"
#include "bloc/contact_book/components/add_contact_to_existing_modal_bottom_sheet.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_page/contact_page_client_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "shell/caller_insight_route.h"
#include "ui/navigator/navigator.h"

#include <QPointer>
#include <memory>

namespace telvana
{

namespace
{

// Returns null, with a warning in the log, when the parent widget, the events or the mini-CRM is
// missing, so a caller that connects to the editor has to check first. A null `voip` does not stop
// it and is passed on as it is.
ContactPageClientActionView *openEditor(
    QWidget *context, const ClientScreens &screens, const AnyContactPageClientActionArgs &args)
{
    if (!context || !screens.events || !screens.miniCrm) {
        log.w("clientRowLinks", QStringLiteral("editor: nothing to open it over"));
        return nullptr;
    }
    return ContactPageClientActionView::route(args, context, *screens.events, *screens.miniCrm, screens.voip);
}

} // namespace

ClientRowLinks clientRowLinks(const ClientScreens &screens, ClientRowLinks given)
{
    // `sms` and `insight` are filled just where the given links leave them empty, while `editor`
    // and `clientPage` below replace whatever was given.
    ClientRowLinks links = std::move(given);
    if (!links.sms && screens.openSms) {
        links.sms = [open = screens.openSms](QWidget *, const QString &phone, const QString &googleClientId) {
            open(phone, googleClientId);
        };
    }
    RepositoryRegistry *registry = screens.registry;
    if (!links.insight && registry) {
        links.insight = [registry](
                            QWidget *context, const QString &googleClientId, const std::optional<QString> &number) {
            InsideInfoArgs args;
            args.googleClientId = googleClientId;
            args.number = number;
            openCallerInsightPage(Navigator::of(context), InsideInfoDeps::fromRegistry(*registry), std::move(args));
        };
    }
    links.editor = [screens](QWidget *context, const AnyContactPageClientActionArgs &args) {
        openEditor(context, screens, args);
    };
    // Copied before `clientPage` is set: the page's callbacks get the finished `sms`, `insight`
    // and `editor`, and the lambda does not have to contain a copy of itself.
    const ClientRowLinks pageLinks = links;
    links.clientPage = [screens, pageLinks, registry](
                           QWidget *context, const Client &client, bool crmIntegrationExists) {
        // The page opens further pages over itself, once it exists.
        auto page = std::make_shared<QPointer<ContactPageClientView>>();
        // The openers are built before the page exists, so they share a QPointer that is empty now
        // and filled from route() at the end. It turns null again when the page is destroyed,
        // which is why each opener that uses it tests it first.
        ContactPageClientView::Openers openers;
        if (pageLinks.sms)
            openers.sms = [page, pageLinks](const QString &phone, const QString &googleClientId) {
                if (*page)
                    pageLinks.sms(*page, phone, googleClientId);
            };
        // With a registry the page skips the `insight` link, even one the caller gave, because
        // that link takes a visitor id and a number and would lose the client, lead and external
        // ids. Without a registry the given link is used and those three ids are dropped.
        if (registry) {
            // The page's "Vistrel" hands the CRM look-up the client's ids as well.
            openers.insight = [page, registry](const QString &googleClientId, const std::optional<QString> &number,
                                  const std::optional<QString> &clientId, const std::optional<QString> &leadId,
                                  const std::optional<QString> &externalId) {
                if (!*page)
                    return;
                InsideInfoArgs args { googleClientId, number, clientId, leadId, externalId };
                openCallerInsightPage(Navigator::of(*page), InsideInfoDeps::fromRegistry(*registry), std::move(args));
            };
        } else if (pageLinks.insight)
            openers.insight
                = [page, pageLinks](const QString &googleClientId, const std::optional<QString> &number,
                      const std::optional<QString> &, const std::optional<QString> &, const std::optional<QString> &) {
                      if (*page)
                          pageLinks.insight(*page, googleClientId, number);
                  };
        // A saved edit shows at once on the page and in the contact book's list.
        openers.editor = [page, screens](const EditContactPageClientActionArgs &args) {
            if (!*page)
                return;
            EditContactPageClientActionArgs edit = args;
            if (!edit.callerBloc)
                edit.callerBloc = screens.book;
            ContactPageClientActionView *editor = openEditor(*page, screens, edit);
            if (!editor)
                return;
            QPointer<ContactPageClientView> shown = *page;
            // The page is the connection's context, so Qt drops the connection when the page is
            // destroyed before the editor saves.
            QObject::connect(editor, &ContactPageClientActionView::saved, shown, [shown](const Client &client) {
                if (shown)
                    shown->showClient(client);
            });
        };
        openers.callScreen = screens.callScreen;
        *page = ContactPageClientView::route(
            ContactPageClientArgs { client, crmIntegrationExists }, context, screens.calls, screens.book, openers);
    };
    return links;
}

MenuTile::Actions clientMenuActions(QWidget *context, const ClientScreens &screens, bool crmIntegrationExists,
    QPointer<QObject> callerBloc, MenuTile::Actions given)
{
    MenuTile::Actions actions = std::move(given);
    // Menu actions can run after the widget they were built for is gone; those that open something
    // over it then do nothing. `createContact` and `editContact` are filled in whatever the
    // screens hold, whereas `addToExisting` needs the book, `message` an SMS opener and `vistrel`
    // the registry.
    QPointer<QWidget> where(context);
    if (!actions.createContact)
        actions.createContact = [where, screens, crmIntegrationExists, callerBloc](const Client &templateClient) {
            CreateContactPageClientActionArgs args;
            args.crmIntegrationExists = crmIntegrationExists;
            args.callerBloc = callerBloc;
            args.client = templateClient;
            if (where)
                openEditor(where, screens, args);
        };
    if (!actions.editContact)
        actions.editContact
            = [where, screens, crmIntegrationExists, callerBloc](qint64 contactId, const QString &phone) {
                  EditContactPageClientActionArgs args;
                  args.crmIntegrationExists = crmIntegrationExists;
                  args.callerBloc = callerBloc;
                  args.id = contactId;
                  args.number = phone;
                  if (where)
                      openEditor(where, screens, args);
              };
    if (!actions.addToExisting && screens.book) {
        // The sheet's links are built once, here, from the screens alone: the actions given to
        // this menu have no part in them.
        const ContactBookSheetScope scope { screens.book, screens.calls, clientRowLinks(screens) };
        actions.addToExisting = [where, scope, callerBloc](const QString &phone) {
            if (where)
                addContactToExistingModalBottomSheet(
                    where, ModalBottomSheet { phone, callerBloc, std::nullopt }, scope);
        };
    }
    if (!actions.message && screens.openSms)
        actions.message = [open = screens.openSms](
                              const QString &phone, const QString &googleClientId) { open(phone, googleClientId); };
    if (!actions.vistrel && screens.registry) {
        RepositoryRegistry *registry = screens.registry;
        actions.vistrel = [where, registry](const QString &googleClientId, const QString &phone) {
            if (!where)
                return;
            InsideInfoArgs args;
            args.googleClientId = googleClientId;
            // An empty phone becomes no number at all, so "" gives nullopt and "555" gives "555".
            args.number = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
            openCallerInsightPage(Navigator::of(where), InsideInfoDeps::fromRegistry(*registry), std::move(args));
        };
    }
    return actions;
}

ContactPageClientActionView *openCreateContactEditor(QWidget *context, const ClientScreens &screens)
{
    const ContactBookLoadedState *loaded = screens.book ? loadedContactBook(screens.book->state()) : nullptr;
    CreateContactPageClientActionArgs args;
    // Until the book has loaded, or with no book, the flag is false and the template client below
    // gets user id 0.
    args.crmIntegrationExists = loaded && loaded->crmIntegrationExists;
    args.initialSaveDisabled = true;
    args.client = Client::newClientFromTemplate(
        newClientDirection(ClientContactType::phone, QString()), QString(), std::nullopt, loaded ? loaded->user.id : 0);
    ContactPageClientActionView *editor = openEditor(context, screens, args);
    if (!editor)
        return nullptr;
    QPointer<ContactBookBloc> book(screens.book);
    QObject::connect(editor, &ContactPageClientActionView::saved, editor, [book](const Client &) {
        if (!book)
            return;
        ContactBookLoadEvent load;
        load.showLoading = true;
        load.page = 1;
        book->add(load);
    });
    return editor;
}

} // namespace telvana
