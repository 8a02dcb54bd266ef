/*
 * Connects the actions of a client row to the screens they open. clientRowLinks() sets the editor
 * and client page links and keeps the others it is given, while openCreateContactEditor() opens an
 * editor for a new contact and reloads the contact book once it is saved. Both reach the editor
 * through openEditor(), which opens nothing when the context, the events or the mini-CRM is
 * missing.
 */
#include "bloc/contact_book/components/clients/client_row_links_view.h"

#include "app/app_logs.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_page/contact_page_client_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"

#include <QPointer>
#include <memory>

namespace telvana
{

namespace
{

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
    ClientRowLinks links = std::move(given);
    links.editor = [screens](QWidget *context, const AnyContactPageClientActionArgs &args) {
        openEditor(context, screens, args);
    };
    // Copied after the editor is set and before clientPage is replaced, so the page gets the new
    // editor link and the closure does not contain itself.
    const ClientRowLinks pageLinks = links;
    links.clientPage = [screens, pageLinks](QWidget *context, const Client &client, bool crmIntegrationExists) {
        // The page opens further pages over itself, once it exists.
        auto page = std::make_shared<QPointer<QWidget>>();
        // The openers are handed to route() before it returns the page, so the SMS, insight and
        // editor openers share a pointer that is filled in afterwards. It is null until then and
        // again once the page is deleted, and in both cases they do nothing.
        ContactPageClientView::Openers openers;
        if (pageLinks.sms)
            openers.sms = [page, pageLinks](const QString &phone, const QString &googleClientId) {
                if (*page)
                    pageLinks.sms(*page, phone, googleClientId);
            };
        if (pageLinks.insight)
            openers.insight
                = [page, pageLinks](const QString &googleClientId, const std::optional<QString> &number,
                      const std::optional<QString> &, const std::optional<QString> &, const std::optional<QString> &) {
                      if (*page)
                          pageLinks.insight(*page, googleClientId, number);
                  };
        openers.editor = [page, pageLinks](const EditContactPageClientActionArgs &args) {
            if (*page)
                pageLinks.editor(*page, args);
        };
        openers.callScreen = screens.callScreen;
        *page = ContactPageClientView::route(
            ContactPageClientArgs { client, crmIntegrationExists }, context, screens.calls, screens.book, openers);
    };
    return links;
}

ContactPageClientActionView *openCreateContactEditor(QWidget *context, const ClientScreens &screens)
{
    // Without a loaded book the new client gets user id 0 and no CRM integration.
    const ContactBookLoadedState *loaded = screens.book ? loadedContactBook(screens.book->state()) : nullptr;
    CreateContactPageClientActionArgs args;
    args.crmIntegrationExists = loaded && loaded->crmIntegrationExists;
    args.initialSaveDisabled = true;
    args.client = Client::newClientFromTemplate(
        newClientDirection(ClientContactType::phone, QString()), QString(), std::nullopt, loaded ? loaded->user.id : 0);
    ContactPageClientActionView *editor = openEditor(context, screens, args);
    if (!editor)
        return nullptr;
    // The book may go before the editor does, so it is held by a guarded pointer. Saving asks for
    // page 1 again, with the loading view.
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
