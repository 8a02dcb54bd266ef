// The mini-CRM clients: the client editor in its three modes and states.
#include "screen_gallery.h"

#include "bloc/contact_page_client_action/contact_page_client_action_view.h"

using namespace telvana;

namespace {

ClientContact stored(qint64 id, ClientContactType type, const char *name, const char *value)
{
    return ClientContact{QStringLiteral("/contact_directions/%1").arg(id), id, type, QString::fromUtf8(name),
                         QString::fromUtf8(value)};
}

Client olivia(int phones)
{
    Client client;
    client.atId = QStringLiteral("/contacts/9101");
    client.id = 9101;
    client.fullName = QStringLiteral("Olivia Brooks");
    for (int i = 0; i < phones; ++i)
        client.contactDirections.phones.append(
            stored(91010 + i, ClientContactType::phone, i ? "work" : "mobile",
                   QStringLiteral("+1555010010%1").arg(i).toUtf8().constData()));
    client.contactDirections.emails.append(stored(91020, ClientContactType::email, "work", "olivia@brooks.example"));
    client.contactDirections.messengers.append(
        stored(91030, ClientContactType::messenger, "telegram", "https://t.me/olivia_brooks"));
    return client;
}

ContactPageClientActionView *editor(AnyContactPageClientActionArgs args, ContactPageClientActionState state)
{
    auto *view = new ContactPageClientActionView(std::move(args), [](ContactPageClientActionEvent) {});
    view->render(state);
    return view;
}

} // namespace

TELVANA_GALLERY_SCREENS(clients)
{
    gallery.add(QStringLiteral("client_editor_create"), [] {
        CreateContactPageClientActionArgs args;
        args.initialSaveDisabled = true;
        args.client = Client::newClientFromTemplate(newClientDirection(ClientContactType::phone, QString()), QString(),
                                                    std::nullopt, 4021);
        return editor(args, ContactPageClientActionLoadedState{false, true, false, *args.client});
    });
    gallery.add(QStringLiteral("client_editor_edit"), [] {
        EditContactPageClientActionArgs args;
        args.id = 9101;
        return editor(args, ContactPageClientActionLoadedState{false, false, false, olivia(2)});
    });
    gallery.add(QStringLiteral("client_editor_add_limit"), [] {
        AddContactPageClientActionArgs args;
        args.id = 9101;
        args.contact = newClientDirection(ClientContactType::phone, QStringLiteral("+15550179999"));
        return editor(args, ContactPageClientActionLoadedState{false, false, true, olivia(5)});
    });
    gallery.add(QStringLiteral("client_editor_loading"), [] {
        return editor(EditContactPageClientActionArgs{}, ContactPageClientActionLoadingState{});
    });
    gallery.add(QStringLiteral("client_editor_error"), [] {
        return editor(EditContactPageClientActionArgs{}, ContactPageClientActionErrorState{QStringLiteral("Not Found")});
    });
}

#include "bloc/contact_page/contact_page_client_view.h"

TELVANA_GALLERY_SCREENS(client_page)
{
    gallery.add(QStringLiteral("client_page"), [] {
        Client client = olivia(2);
        client.organizations = Organizations::fromJson(Json::parse(
            R"([{"@type":"Organization","@id":"/organizations/40","id":40,"projectId":4021,"name":"Brooks Freight","deleted":false}])"));
        client.googleClientId = QStringLiteral("GA1.2.123");
        return new ContactPageClientView(ContactPageClientArgs{client, false}, nullptr, nullptr, {});
    });
    gallery.add(QStringLiteral("client_page_email_only_crm"), [] {
        Client client;
        client.id = 9102;
        client.fullName = QStringLiteral("Marcus Lee");
        client.contactDirections.emails.append(stored(91021, ClientContactType::email, "work", "marcus@lee.example"));
        return new ContactPageClientView(ContactPageClientArgs{client, true}, nullptr, nullptr, {});
    });
}

#include "ui/elements/menu_tile.h"

TELVANA_GALLERY_SCREENS(row_menu)
{
    gallery.add(QStringLiteral("row_menu_without_contact"), [] {
        return new MenuTile(std::nullopt, QString(), QString(), QStringLiteral("15550170001"), false, 4021, {});
    });
    gallery.add(QStringLiteral("row_menu_with_contact"), [] {
        return new MenuTile(9101, QStringLiteral("GA1.2.3"), QStringLiteral("Olivia Brooks"),
                            QStringLiteral("15550100101"), false, 4021, {});
    });
}
