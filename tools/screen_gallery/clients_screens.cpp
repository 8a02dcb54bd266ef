// The mini-CRM clients: the client editor in its three modes and states.
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "screen_gallery.h"

using namespace telvana;

namespace
{

// The id is used twice, as a number and inside the path: 91020 gives /contact_directions/91020.
// Callers must therefore pick ids that are unique within one client.
ClientContact stored(qint64 id, ClientContactType type, const char *name, const char *value)
{
    return ClientContact { QStringLiteral("/contact_directions/%1").arg(id), id, type, gallery::outside(name),
        QString::fromUtf8(value) };
}

// Builds the same client each time with the given number of phones, so a screen can choose how
// full the phone list is. Zero gives a client with just the email and the messenger.
Client olivia(int phones)
{
    Client client;
    client.atId = QStringLiteral("/contacts/9101");
    client.id = 9101;
    client.fullName = gallery::outside("Olivia Brooks");
    // The first phone is labelled mobile and the rest work. The index is both added to the id and
    // appended as the last digit, so phone 1 has id 91011 and ends in 0101. Keep the count at 10
    // or below: an index of 10 would give id 91020, which the email uses, and a number one digit
    // longer.
    for (int i = 0; i < phones; ++i)
        client.contactDirections.phones.append(stored(91010 + i, ClientContactType::phone, i ? "work" : "mobile",
            QStringLiteral("+1555010010%1").arg(i).toUtf8().constData()));
    client.contactDirections.emails.append(stored(91020, ClientContactType::email, "work", "olivia@brooks.example"));
    client.contactDirections.messengers.append(
        stored(91030, ClientContactType::messenger, "telegram", "https://t.me/olivia_brooks"));
    return client;
}

// The event handler is empty, so whatever the view sends is dropped and it stays in the single
// state rendered here.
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
        // The client is kept in the arguments and also copied into the state, so the editor gets
        // the same template from both. args is passed on as a copy, not moved, so reading
        // args.client within the same call works in whatever order the parameters are evaluated.
        args.client = Client::newClientFromTemplate(
            newClientDirection(ClientContactType::phone, QString()), QString(), std::nullopt, 4021);
        return editor(args, ContactPageClientActionLoadedState { false, true, false, *args.client });
    });
    gallery.add(QStringLiteral("client_editor_edit"), [] {
        EditContactPageClientActionArgs args;
        // Only the id is given, and it matches the id of the client in the state. The client data
        // itself comes in through the state.
        args.id = 9101;
        return editor(args, ContactPageClientActionLoadedState { false, false, false, olivia(2) });
    });
    gallery.add(QStringLiteral("client_editor_add_limit"), [] {
        AddContactPageClientActionArgs args;
        args.id = 9101;
        // The contact to add travels in the arguments, while the state holds the client before the
        // addition, already with five phones.
        args.contact = newClientDirection(ClientContactType::phone, QStringLiteral("+15550179999"));
        return editor(args, ContactPageClientActionLoadedState { false, false, true, olivia(5) });
    });
    // Loading and error states carry no client, so default arguments are enough for both screens.
    gallery.add(QStringLiteral("client_editor_loading"),
        [] { return editor(EditContactPageClientActionArgs {}, ContactPageClientActionLoadingState {}); });
    gallery.add(QStringLiteral("client_editor_error"), [] {
        return editor(
            EditContactPageClientActionArgs {}, ContactPageClientActionErrorState { QStringLiteral("Not Found") });
    });
}

#include "bloc/contact_page/contact_page_client_view.h"

TELVANA_GALLERY_SCREENS(client_page)
{
    gallery.add(QStringLiteral("client_page"), [] {
        Client client = olivia(2);
        // The organizations are built through the JSON parser instead of field by field, so the
        // sample has to keep the shape that fromJson reads.
        client.organizations = Organizations::fromJson(Json::parse(
            R"([{"@type":"Organization","@id":"/organizations/40","id":40,"projectId":4021,"name":"Brooks Freight","deleted":false}])"));
        client.googleClientId = QStringLiteral("GA1.2.123");
        return new ContactPageClientView(ContactPageClientArgs { client, false }, nullptr, nullptr, {});
    });
    // The opposite of the page above: no phones, messengers, organizations or visitor id, just one
    // email, and the flag beside the client is true instead of false.
    gallery.add(QStringLiteral("client_page_email_only_crm"), [] {
        Client client;
        client.id = 9102;
        client.fullName = gallery::outside("Marcus Lee");
        client.contactDirections.emails.append(stored(91021, ClientContactType::email, "work", "marcus@lee.example"));
        return new ContactPageClientView(ContactPageClientArgs { client, true }, nullptr, nullptr, {});
    });
}

#include "ui/elements/menu_tile.h"

TELVANA_GALLERY_SCREENS(row_menu)
{
    // No contact id and empty strings in the next two places, so the menu has only the number to
    // work with. The screen below fills all three.
    gallery.add(QStringLiteral("row_menu_without_contact"), [] {
        return new MenuTile(std::nullopt, QString(), QString(), QStringLiteral("15550170001"), false, 4021, {});
    });
    gallery.add(QStringLiteral("row_menu_with_contact"), [] {
        return new MenuTile(9101, QStringLiteral("GA1.2.3"), gallery::outside("Olivia Brooks"),
            QStringLiteral("15550100101"), false, 4021, {});
    });
}

#include "bloc/contact_book/call_actions.h"
#include "bloc/contact_book/components/clients/clients_view.h"
#include "bloc/contact_book/components/contact_book_modal_bottom_sheet.h"
#include "bloc/contact_book/components/contact_book_tabs_view.h"
#include "bloc/contact_book/contact_book_view.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/styles.h"
#include "ui/widgets/expandable_tile.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace
{

// Reports that no call is live and ignores requests to call or transfer, so pressing a button in a
// gallery screen has no effect.
struct IdleCalls : CallActions {
    int liveCallCount() const override { return 0; }
    bool activeCallInProgress() const override { return false; }
    void callTheNumber(const QString &, const QString &) override { }
    void blindTransfer(const QString &) override { }
};

// One static instance serves the views built below and outlives them, so a view can hold the
// pointer without owning it. It has no state, so sharing it cannot mix up screens.
IdleCalls *idleCalls()
{
    static IdleCalls calls;
    return &calls;
}

// A null phone, email or visitor leaves that part of the client empty, which is how the incomplete
// rows are made. The name is not optional. Contact ids derive from the client id: 9101 gives 91010
// for the phone and 91011 for the email, so they do not clash between clients.
Client listed(
    qint64 id, const char *name, const char *phone, const char *email, const char *visitor, bool imported = false)
{
    Client client;
    client.atId = QStringLiteral("/contacts/%1").arg(id);
    client.id = id;
    client.fullName = gallery::outside(name);
    if (phone)
        client.contactDirections.phones.append(stored(id * 10, ClientContactType::phone, "work", phone));
    if (email)
        client.contactDirections.emails.append(stored(id * 10 + 1, ClientContactType::email, "work", email));
    if (visitor)
        client.googleClientId = QString::fromLatin1(visitor);
    client.isImportedFromPhone = imported;
    return client;
}

// Holds the same four clients either way. The argument changes only the paging numbers, which tell
// whether further clients remain to be loaded.
ContactBookLoadedState clientsBook(bool more)
{
    ContactBookLoadedState s;
    s.extensionNumber = QStringLiteral("1001");
    Employee anna;
    anna.extensionNumber = QStringLiteral("1001");
    anna.fio = gallery::outside("Anna Petrova");
    anna.status = EmployeeStatus::online;
    anna.isCurrentUser = true;
    // Starts as a copy, so the online status carries over. The current user flag must be cleared,
    // or the book would have two current users.
    Employee boris = anna;
    boris.extensionNumber = QStringLiteral("1003");
    boris.fio = gallery::outside("Boris Ivanov");
    boris.vrokId = QStringLiteral("vr-1003");
    boris.isCurrentUser = false;
    s.contactBook.employees = { anna, boris };
    // The order matters, because screens open a row by its index: row 0 has phone, email and
    // visitor id, and row 1 has only an email. Row 2 adds a very long name and the imported mark,
    // and row 3 has no email.
    s.contactBook.clientsData.clients = {
        listed(9101, "Olivia Brooks", "+380501112233", "olivia@brooks.example", "GA1.2.123"),
        listed(9102, "Marcus Lee", nullptr, "marcus@lee.example", nullptr),
        listed(9103, "Hanna Kowalska-Wiśniewska Brzęczyszczykiewicz", "+48221234567", nullptr, nullptr, true),
        listed(9104, "Ivan Shevchenko", "+380671234567", nullptr, "GA1.2.456"),
    };
    // With more set, 4 of 120 clients are loaded and page 2 is next. Otherwise the total equals
    // the four rows present.
    s.contactBook.clientsData.total = more ? 120 : 4;
    s.contactBook.clientsData.nextPage = more ? 2 : 1;
    return s;
}

// A negative expanded leaves all rows closed, and zero or above is the index of the row to open.
// That index must exist in the given state, so the screens with an empty list pass -1.
QWidget *clientsTab(ContactBookMode mode, ContactBookLoadedState state, int expanded)
{
    ContactBookViewArgs args;
    args.mode = mode;
    if (mode == ContactBookMode::selectContact)
        args.phone = QStringLiteral("+380931112244");
    auto *view = new ContactBookView([](const ContactBookEvent &) {}, idleCalls(), args);
    // The state goes in before the toggle below, since the row to open comes from it.
    view->render(state);
    if (expanded >= 0) {
        view->tabsView()->clientsView()->list()->toggle(expanded);
        // Let the row's opening run to its end.
        QElapsedTimer opening;
        opening.start();
        // The animation needs running events and real time, so events are handled in slices of up
        // to 20 ms until its duration plus a 100 ms margin has passed. Without the wait the row
        // would be caught partly open.
        while (opening.elapsed() < SliverExpandableTile::kDurationMs + 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return view;
}

// A sheet over the main contact book, as the navigator shows it.
QWidget *sheetOver(const QString &title, int titleMargin, std::optional<int> bookHeight, ContactBookMode mode)
{
    auto *navigator = new Navigator;
    // The navigator gets its size before the book is pushed and the sheet is shown, so both are
    // laid out within 600 by 710.
    navigator->resize(600, 710);
    navigator->push(clientsTab(ContactBookMode::isMain, clientsBook(false), -1), QStringLiteral("/core"));
    ContactBookViewArgs args;
    args.mode = mode;
    args.phone = QStringLiteral("+380931112244");
    args.dialogId = QStringLiteral("dialog-7");
    // A second book, separate from the one pushed as the page below it. It is rendered before it
    // goes into the sheet, so the sheet receives it already filled.
    auto *book = new ContactBookView([](const ContactBookEvent &) {}, idleCalls(), args);
    book->render(clientsBook(false));
    navigator->showBottomSheet(new ContactBookModalBottomSheet(title, titleMargin, bookHeight, book));
    return navigator;
}

} // namespace

TELVANA_GALLERY_SCREENS(clients_tab)
{
    gallery.add(
        QStringLiteral("clients_tab"), [] { return clientsTab(ContactBookMode::isMain, clientsBook(true), 0); });
    // Row 1 is the client without a phone, so the open row has only an email to offer.
    gallery.add(QStringLiteral("clients_tab_email_only_open"),
        [] { return clientsTab(ContactBookMode::isMain, clientsBook(false), 1); });
    gallery.add(QStringLiteral("clients_tab_crm"), [] {
        ContactBookLoadedState s = clientsBook(false);
        s.crmIntegrationExists = true;
        return clientsTab(ContactBookMode::isMain, s, 0);
    });
    gallery.add(QStringLiteral("clients_tab_empty"),
        [] { return clientsTab(ContactBookMode::isMain, ContactBookLoadedState {}, -1); });
    // The list is as empty as in the screen above, and the search text is the only difference. It
    // separates a search without results from a book without clients.
    gallery.add(QStringLiteral("clients_tab_no_match"), [] {
        ContactBookLoadedState s;
        s.search = QStringLiteral("Nobody");
        return clientsTab(ContactBookMode::isMain, s, -1);
    });
    gallery.add(QStringLiteral("clients_select_contact"),
        [] { return clientsTab(ContactBookMode::selectContact, clientsBook(false), -1); });
    gallery.add(QStringLiteral("clients_sheet_select_contact"), [] {
        return sheetOver(
            QStringLiteral("Select contact"), 6, int(styles::getModalHeight()), ContactBookMode::selectContact);
    });
    // No book height is passed here, while the sheet above gets the modal height from the styles.
    gallery.add(QStringLiteral("clients_sheet_transfer_dialog"),
        [] { return sheetOver(QStringLiteral("Transfer dialog"), 10, std::nullopt, ContactBookMode::transferDialog); });
}
