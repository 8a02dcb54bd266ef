// The clients tab drawn from given states: how a row reads and which actions
// its strip offers, the empty pages, the search field's pause and clear rules,
// paging at the end of the list, and what the rows open in each mode.
#include "bloc/contact_book/components/clients/clients_view.h"
#include "bloc/contact_book/components/clients/components/avatar_button_widget.h"
#include "bloc/contact_book/components/contact_book_tabs_view.h"
#include "bloc/contact_book/contact_book_view.h"
#include "contact_book_ui_support.h"
#include "ui/buttons/tile/tile_buttons.h"
#include "ui/elements/search.h"
#include "ui/navigator/navigator.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/expandable_tile.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

ClientContact direction(qint64 id, ClientContactType type, const char *value)
{
    return ClientContact { QStringLiteral("/contact_directions/%1").arg(id), id, type, QStringLiteral("work"),
        QString::fromUtf8(value) };
}

Client client(qint64 id, const char *name, QList<ClientContact> directions = {}, const char *visitor = nullptr)
{
    Client c;
    c.atId = QStringLiteral("/contacts/%1").arg(id);
    c.id = id;
    c.fullName = QString::fromUtf8(name);
    for (const ClientContact &d : directions) {
        switch (d.type) {
        case ClientContactType::phone:
            c.contactDirections.phones << d;
            break;
        case ClientContactType::email:
            c.contactDirections.emails << d;
            break;
        default:
            c.contactDirections.messengers << d;
            break;
        }
    }
    if (visitor)
        c.googleClientId = QString::fromLatin1(visitor);
    return c;
}

Client olivia()
{
    return client(9101, "Olivia Brooks",
        { direction(1, ClientContactType::phone, "+380501112233"),
            direction(2, ClientContactType::email, "olivia@brooks.example") },
        "GA1.2.123");
}

// A book whose clients are `count` numbered clients (page `page`, more when `more`).
ContactBookLoadedState bookWith(QList<Client> clients, qint64 page = 1, bool more = false, qint64 total = -1)
{
    ContactBookLoadedState s = loadedBook();
    s.contactBook.clientsData.clients = clients;
    s.contactBook.clientsData.total = total >= 0 ? total : clients.size();
    s.contactBook.clientsData.currentPage = page;
    s.contactBook.clientsData.nextPage = more ? page + 1 : page;
    return s;
}

QList<Client> numbered(int from, int count)
{
    QList<Client> out;
    for (int i = from; i < from + count; ++i)
        out << client(10000 + i, QStringLiteral("Client %1").arg(i).toUtf8().constData(),
            { direction(20000 + i, ClientContactType::phone, "+380501110000") });
    return out;
}

struct Tab {
    explicit Tab(ContactBookMode mode = ContactBookMode::isMain, std::optional<QString> phone = std::nullopt)
    {
        navigator.resize(600, 800);
        ContactBookViewArgs args;
        args.mode = mode;
        args.phone = phone;
        args.timers = timers.factory();
        args.callerBloc = &caller;
        args.setSheetState = [this] { ++sheetRebuilds; };
        args.clientLinks.clientPage = [this](QWidget *, const Client &c, bool crm) {
            opened << QStringLiteral("page:%1:%2").arg(c.fullName).arg(crm);
        };
        args.clientLinks.editor = [this](QWidget *, const AnyContactPageClientActionArgs &a) { editors << a; };
        args.clientLinks.sms = [this](QWidget *, const QString &phone, const QString &visitor) {
            opened << QStringLiteral("sms:%1:%2").arg(phone, visitor);
        };
        args.clientLinks.insight = [this](QWidget *, const QString &visitor, const std::optional<QString> &number) {
            opened << QStringLiteral("insight:%1:%2").arg(visitor, number.value_or(QStringLiteral("none")));
        };
        view = new ContactBookView([this](const ContactBookEvent &e) { events.push_back(e); }, &calls, args);
        navigator.push(view, QStringLiteral("contacts"));
        navigator.show();
    }
    void render(const ContactBookLoadedState &state) { view->render(state); }
    ClientsView *clients() const { return view->tabsView()->clientsView(); }
    ClientsList *list() const { return clients()->list(); }
    template <class E> QList<E> sent() const
    {
        QList<E> out;
        for (const auto &e : events)
            if (const E *x = std::get_if<E>(&e))
                out << *x;
        return out;
    }

    Navigator navigator;
    QObject caller;
    FakeCalls calls;
    ManualTimers timers;
    std::vector<ContactBookEvent> events;
    QStringList opened;
    QList<AnyContactPageClientActionArgs> editors;
    int sheetRebuilds = 0;
    ContactBookView *view = nullptr;
};

} // namespace

TEST(ClientsRules, RowLook)
{
    const struct {
        const char *name;
        Client client;
        std::optional<QString> subtitle;
        QString callNumber;
        bool callEnabled;
    } cases[] = {
        { "phone and e-mail", olivia(), QStringLiteral("+380 50 111 2233"), QStringLiteral("+380 50 111 2233"), true },
        { "only an e-mail", client(1, "Ann", { direction(1, ClientContactType::email, "ann@x.example") }),
            QStringLiteral("ann@x.example"), QStringLiteral("ann@x.example"), false },
        { "only messengers", client(2, "Ben", { direction(2, ClientContactType::messenger, "https://t.me/ben") }),
            QString(), QString(), false },
        { "no direction", client(3, "Cid"), std::nullopt, QString(), false },
    };
    for (const auto &c : cases) {
        const ClientRowLook look = clientRowLook(c.client);
        EXPECT_EQ(look.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(look.callNumber, c.callNumber) << c.name;
        EXPECT_EQ(look.callEnabled, c.callEnabled) << c.name;
    }
}

TEST(ClientsRules, ActionStripItems)
{
    using K = ClientMenuItem::Kind;
    const Client emailOnly = client(1, "Ann", { direction(1, ClientContactType::email, "ann@x.example") });
    const Client noVisitor = client(2, "Ben", { direction(2, ClientContactType::phone, "+380501112233") });
    const struct {
        const char *name;
        Client client;
        bool crm;
        QList<ClientMenuItem> items;
    } cases[] = {
        { "full client, no external CRM", olivia(), false,
            { { K::info, "contact_information", "Info", true, false },
                { K::edit, "edit", "Edit \ncontact", true, false },
                { K::message, "send_message", "Message", true, false },
                { K::vistrel, "vistrel_info", "Vistrel\ninfo", true, false } } },
        { "external CRM: no edit", olivia(), true,
            { { K::info, "contact_information", "Info", true, false },
                { K::message, "send_message", "Message", true, false },
                { K::vistrel, "vistrel_info", "Vistrel\ninfo", true, false } } },
        { "only an e-mail: no message", emailOnly, false,
            { { K::info, "contact_information", "Info", true, false },
                { K::edit, "edit", "Edit \ncontact", true, false },
                { K::message, "send_message", "Message", false, true },
                { K::vistrel, "vistrel_info", "Vistrel is\nempty", false, true } } },
        { "no visitor id", noVisitor, false,
            { { K::info, "contact_information", "Info", true, false },
                { K::edit, "edit", "Edit \ncontact", true, false },
                { K::message, "send_message", "Message", true, false },
                { K::vistrel, "vistrel_info", "Vistrel is\nempty", false, true } } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(clientMenuItems(c.client, c.crm), c.items) << c.name;
}

TEST(ClientsView, EmptyProjectAndSearchWithoutMatch)
{
    Tab tab;
    // No client at all and no search: the empty page alone.
    tab.render(bookWith({}));
    EXPECT_TRUE(tab.clients()->showsEmptyPage());

    // A search without a match keeps the field and shows the text below it.
    ContactBookLoadedState searched = bookWith({});
    searched.search = QStringLiteral("Nobody");
    tab.render(searched);
    EXPECT_FALSE(tab.clients()->showsEmptyPage());
    EXPECT_TRUE(tab.clients()->filters()->isVisibleTo(tab.clients()));
    EXPECT_TRUE(tab.list()->showsEmptyPage());
    EXPECT_EQ(tab.list()->rowCount(), 0);
    // The field shows the search it answers, and showing it sends nothing.
    EXPECT_EQ(tab.clients()->filters()->field()->lineEdit()->text(), QStringLiteral("Nobody"));
    EXPECT_TRUE(tab.sent<ContactBookClientsSearchEvent>().isEmpty());

    tab.render(bookWith({ olivia() }));
    EXPECT_FALSE(tab.list()->showsEmptyPage());
    EXPECT_EQ(tab.list()->rowCount(), 1);
    EXPECT_FALSE(tab.list()->showsProgressRow());
}

TEST(ClientsList, TheEndOfTheListLoadsTheNextPageOnceAndAppends)
{
    Tab tab;
    const ContactBookLoadedState first = bookWith(numbered(0, 50), 1, true, 120);
    tab.render(first);
    EXPECT_EQ(tab.list()->rowCount(), 50);
    EXPECT_TRUE(tab.list()->showsProgressRow());
    SliverExpandableTile *firstRow = tab.list()->row(0);

    QScrollBar *bar = tab.list()->scrollArea()->verticalScrollBar();
    for (int i = 0; i < 10 && bar->maximum() == 0; ++i)
        QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // Reaching the end again before the next state sends nothing more.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    const auto loads = tab.sent<ContactBookLoadEvent>();
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(loads[0].page, 2);
    EXPECT_FALSE(loads[0].showLoading);
    ASSERT_TRUE(loads[0].currentClientsData);
    EXPECT_EQ(*loads[0].currentClientsData, first.contactBook.clientsData);
    EXPECT_EQ(loads[0].employeesFromStore, first.contactBook.employees);
    EXPECT_EQ(loads[0].departmentsFromStore, first.contactBook.departments);

    // Page 2 is appended to the rows already built.
    tab.render(bookWith(numbered(0, 100), 2, true, 120));
    EXPECT_EQ(tab.list()->rowCount(), 100);
    EXPECT_TRUE(tab.list()->showsProgressRow());
    EXPECT_EQ(tab.list()->row(0), firstRow);

    // The last page: no progress row, and the end of the list loads nothing.
    tab.render(bookWith(numbered(0, 120), 3, false, 120));
    EXPECT_EQ(tab.list()->rowCount(), 120);
    EXPECT_FALSE(tab.list()->showsProgressRow());
    tab.list()->fetchNextPage();
    EXPECT_EQ(tab.sent<ContactBookLoadEvent>().size(), 1);

    // Another search rebuilds the list from the top.
    ContactBookLoadedState searched = bookWith({ olivia() });
    searched.search = QStringLiteral("Olivia");
    tab.render(searched);
    EXPECT_EQ(tab.list()->rowCount(), 1);
    EXPECT_NE(tab.list()->row(0), firstRow);
}

TEST(ClientsFilters, SearchPauseAndClearIcon)
{
    Tab tab;
    tab.render(bookWith({ olivia() }));
    ClientsFilters *filters = tab.clients()->filters();
    QLineEdit *edit = filters->field()->lineEdit();
    EXPECT_EQ(filters->field()->objectName(), QStringLiteral("search_field"));

    // Two characters schedule nothing; the third sends after the pause.
    QTest::keyClicks(edit, QStringLiteral("Ol"));
    EXPECT_EQ(tab.timers.fire(ClientsFilters::kDelayMs), 0);
    QTest::keyClicks(edit, QStringLiteral("i"));
    EXPECT_TRUE(tab.sent<ContactBookClientsSearchEvent>().isEmpty());
    EXPECT_EQ(tab.sheetRebuilds, 0);
    EXPECT_EQ(tab.timers.fire(ClientsFilters::kDelayMs), 1);
    ASSERT_EQ(tab.sent<ContactBookClientsSearchEvent>().size(), 1);
    EXPECT_EQ(tab.sent<ContactBookClientsSearchEvent>()[0].search, QStringLiteral("Oli"));
    EXPECT_EQ(tab.sheetRebuilds, 1);
    EXPECT_EQ(tab.view->searchController()->text(), QStringLiteral("Oli"));

    // The clear icon on text: cleared and the empty search sent at once.
    filters->pressClear();
    EXPECT_TRUE(edit->text().isEmpty());
    ASSERT_EQ(tab.sent<ContactBookClientsSearchEvent>().size(), 2);
    EXPECT_TRUE(tab.sent<ContactBookClientsSearchEvent>()[1].search.isEmpty());
    EXPECT_EQ(tab.sheetRebuilds, 2);

    // On an empty field it switches the search mode: every second press sends.
    filters->pressClear();
    EXPECT_TRUE(filters->autofocus());
    EXPECT_EQ(tab.sent<ContactBookClientsSearchEvent>().size(), 2);
    filters->pressClear();
    EXPECT_FALSE(filters->autofocus());
    EXPECT_EQ(tab.sent<ContactBookClientsSearchEvent>().size(), 3);

    // A search still pending when the text is cleared is withdrawn.
    QTest::keyClicks(edit, QStringLiteral("Bro"));
    filters->pressClear();
    EXPECT_EQ(tab.timers.fire(ClientsFilters::kDelayMs), 0);
    EXPECT_EQ(tab.sent<ContactBookClientsSearchEvent>().size(), 4);
}

TEST(ClientsList, RowsCallAndOpenTheirPages)
{
    Tab tab;
    const Client emailOnly = client(9102, "Ann Lee", { direction(5, ClientContactType::email, "ann@x.example") });
    tab.render(bookWith({ olivia(), emailOnly }));
    ClientsList *list = tab.list();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->rowTitle(0), QStringLiteral("Olivia Brooks"));
    EXPECT_EQ(list->rowSubtitle(1), QStringLiteral("ann@x.example"));
    EXPECT_EQ(list->row(1)->property("rowKey").toString(), QStringLiteral("1"));

    // The avatar opens the client page; the call button dials the main phone
    // with the visitor id; a client without a phone cannot be called.
    list->avatarOf(0)->click();
    EXPECT_EQ(tab.opened, QStringList { "page:Olivia Brooks:0" });
    EXPECT_FALSE(list->avatarOf(0)->avatar()->showsPhoneBadge());
    qobject_cast<QAbstractButton *>(list->trailingOf(0))->click();
    EXPECT_EQ(tab.calls.called, QStringList { "380501112233|GA1.2.123" });
    EXPECT_FALSE(list->trailingOf(1)->isEnabled());

    // One strip open at a time; tapping the open row closes it.
    list->toggle(0);
    EXPECT_EQ(list->expandedIndex(), 0);
    list->toggle(1);
    EXPECT_EQ(list->expandedIndex(), 1);
    EXPECT_FALSE(list->row(0)->isExpanded());
    list->toggle(1);
    EXPECT_EQ(list->expandedIndex(), -1);

    using K = ClientMenuItem::Kind;
    tab.opened.clear();
    list->menuButton(0, K::info)->click();
    list->menuButton(0, K::message)->click();
    list->menuButton(0, K::vistrel)->click();
    EXPECT_EQ(tab.opened,
        (QStringList { "page:Olivia Brooks:0", "sms:+380501112233:GA1.2.123", "insight:GA1.2.123:+380501112233" }));
    list->menuButton(0, K::edit)->click();
    ASSERT_EQ(tab.editors.size(), 1);
    const auto *edit = std::get_if<EditContactPageClientActionArgs>(&tab.editors[0]);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->id, 9101);
    EXPECT_EQ(edit->number, QStringLiteral("+380 50 111 2233"));
    EXPECT_FALSE(edit->crmIntegrationExists);
    EXPECT_FALSE(edit->initialSaveDisabled);
    EXPECT_EQ(edit->callerBloc.data(), &tab.caller);

    // Without a phone "Message" and the insight do nothing.
    EXPECT_FALSE(list->menuButton(1, K::message)->isEnabled());
    EXPECT_FALSE(list->menuButton(1, K::vistrel)->isEnabled());

    // With an external CRM the strip has no edit entry.
    ContactBookLoadedState crm = bookWith({ olivia() });
    crm.crmIntegrationExists = true;
    tab.render(crm);
    EXPECT_EQ(tab.list()->menuButton(0, K::edit), nullptr);
    tab.list()->avatarOf(0)->click();
    EXPECT_EQ(tab.opened.last(), QStringLiteral("page:Olivia Brooks:1"));
}

TEST(ClientsList, SelectContactRowsAddTheNumber)
{
    Tab tab(ContactBookMode::selectContact, QStringLiteral("+380671234567"));
    tab.render(bookWith({ olivia() }));
    EXPECT_FALSE(tab.view->tabsView()->tabBar()->isVisible());
    ClientsList *list = tab.list();
    // The avatar is inert; the strip still opens the client page.
    EXPECT_FALSE(list->avatarOf(0)->isEnabled());
    list->avatarOf(0)->click();
    EXPECT_TRUE(tab.opened.isEmpty());
    list->menuButton(0, ClientMenuItem::Kind::info)->click();
    EXPECT_EQ(tab.opened, QStringList { "page:Olivia Brooks:0" });

    auto *add = qobject_cast<TileAddButton *>(list->trailingOf(0));
    ASSERT_NE(add, nullptr);
    add->click();
    ASSERT_EQ(tab.editors.size(), 1);
    const auto *args = std::get_if<AddContactPageClientActionArgs>(&tab.editors[0]);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->id, 9101);
    EXPECT_EQ(args->contact.value, QStringLiteral("+380671234567"));
    EXPECT_EQ(args->contact.name, QStringLiteral("work"));
    EXPECT_TRUE(args->contact.isNew);
    EXPECT_EQ(args->callerBloc.data(), &tab.caller);
}

TEST(ClientsList, UnsetLinksOnlyLog)
{
    Navigator navigator;
    ContactBookViewArgs args;
    FakeCalls calls;
    auto *view = new ContactBookView([](const ContactBookEvent &) {}, &calls, args);
    navigator.push(view);
    view->render(bookWith({ olivia() }));
    ClientsList *list = view->tabsView()->clientsView()->list();
    list->avatarOf(0)->click();
    for (auto kind : { ClientMenuItem::Kind::info, ClientMenuItem::Kind::edit, ClientMenuItem::Kind::message,
             ClientMenuItem::Kind::vistrel })
        list->menuButton(0, kind)->click();
    EXPECT_EQ(navigator.depth(), 1);
}
