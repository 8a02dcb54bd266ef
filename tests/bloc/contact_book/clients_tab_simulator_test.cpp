// The clients tab and the contact book sheets over the real contact book and
// client editor, against the in-process simulator's mini-CRM: pages and search,
// a client created from the app bar's editor found in the list and called from
// its page, a number added to a client through the "Select contact" sheet, and
// the "Transfer dialog" sheet's result.
#include "bloc/contact_book/components/add_contact_to_existing_modal_bottom_sheet.h"
#include "bloc/contact_book/components/clients/clients_view.h"
#include "bloc/contact_book/components/clients/components/avatar_button_widget.h"
#include "bloc/contact_book/components/contact_book_modal_bottom_sheet.h"
#include "bloc/contact_book/components/contact_book_tabs_view.h"
#include "bloc/contact_book/components/contact_row_widget.h"
#include "bloc/contact_book/components/employees/employees_view.h"
#include "bloc/contact_book/components/employees/transfer_dialog_modal.h"
#include "bloc/contact_book/components/row_buttons/tile_action_button_widget.h"
#include "bloc/contact_book/components/transfer_dialod_modal_bottom_sheet.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/contact_page/contact_page_client_view.h"
#include "bloc/contact_page/contact_page_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "contact_book_fixture.h"
#include "contact_book_ui_support.h"
#include "repositories/mini_crm_repository.h"
#include "services/helpers/transformer_helper.h"
#include "shell/client_screens.h"
#include "ui/buttons/custom_button_without_bg.h"
#include "ui/elements/search.h"
#include "ui/form/contact_page_field.h"
#include "ui/navigator/navigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Timers fired by hand that may outlive the fields that made them: a loading
// state rebuilds the tabs, and with them the search fields and their timers.
struct SurvivingTimers {
    struct Timer : OneShotTimer {
        std::shared_ptr<ManualTimer> impl = std::make_shared<ManualTimer>();
        ~Timer() override { impl->stop(); }
        void start(int milliseconds, std::function<void()> action) override { impl->start(milliseconds, action); }
        void stop() override { impl->stop(); }
        bool isActive() const override { return impl->isActive(); }
    };
    std::vector<std::weak_ptr<ManualTimer>> made;
    TimerFactory factory()
    {
        return [this] {
            auto timer = std::make_unique<Timer>();
            made.push_back(timer->impl);
            return timer;
        };
    }
    int fire(int delay)
    {
        int fired = 0;
        for (const auto &weak : std::vector<std::weak_ptr<ManualTimer>>(made))
            if (auto t = weak.lock(); t && t->isActive() && t->delay == delay) {
                t->fire();
                ++fired;
            }
        return fired;
    }
};

struct ClientsTab : ContactBookFixture {
    ClientsTab()
    {
        const ApiEndpoints endpoints
            = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())));
        crm = std::make_unique<MiniCrmRepository>(
            StoredUserAccess { [this] { return users->getUser(); }, [this](const User &u) { users->setUser(u); } },
            std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), endpoints), [this] { return now; });
        screens.book = bloc.get();
        screens.calls = &calls;
        screens.events = &events;
        screens.miniCrm = crm.get();
        screens.callScreen = [this](const QString &number) { callScreens << number; };
        bloc->add(ContactBookLoadEvent {});
        EXPECT_TRUE(waitLoaded());

        navigator.resize(600, 900);
        navigator.push(new QWidget, QStringLiteral("/core"));
        ContactBookViewArgs args;
        args.mode = ContactBookMode::isMain;
        args.timers = timers.factory();
        args.clientLinks = clientRowLinks(screens);
        args.callerBloc = bloc.get();
        view = new ContactBookView(bloc.get(), &calls, args);
        navigator.push(view, QStringLiteral("contacts"));
        navigator.show();
        QApplication::processEvents();
    }
    ~ClientsTab()
    {
        // The pages go before the state objects they show.
        while (navigator.canPop())
            navigator.pop();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ClientsList *list() const { return view->tabsView()->clientsView()->list(); }
    // Types a search and lets its pause pass; waits for the searched page.
    bool search(const QString &text)
    {
        ClientsFilters *filters = view->tabsView()->clientsView()->filters();
        QLineEdit *edit = filters->field()->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        timers.fire(ClientsFilters::kDelayMs);
        return waitLoaded([&](const ContactBookLoadedState &s) {
            if (s.search != text)
                return false;
            for (const Client &c : s.contactBook.clientsData.clients)
                if (!c.fullName.contains(text))
                    return false;
            return true;
        });
    }
    int rowOf(const QString &title) const
    {
        for (int i = 0; i < list()->rowCount(); ++i)
            if (list()->rowTitle(i) == title)
                return i;
        return -1;
    }
    template <class W> W *top() const { return qobject_cast<W *>(navigator.currentPage()); }
    void type(ContactPageField *field, const QString &text)
    {
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field->lineEdit(), text);
        QApplication::processEvents();
    }
    // Waits until the top page is an editor with its form loaded.
    ContactPageClientActionView *waitEditor()
    {
        spinUntil([&] {
            auto *e = top<ContactPageClientActionView>();
            return e && !e->rows().isEmpty();
        });
        return top<ContactPageClientActionView>();
    }

    std::unique_ptr<MiniCrmRepository> crm;
    FakeEvents events;
    FakeCalls calls;
    SurvivingTimers timers;
    QStringList callScreens;
    ClientScreens screens;
    Navigator navigator;
    ContactBookView *view = nullptr;
};

} // namespace

TEST(ClientsTabSimulator, PagesSearchAndTheClientPage)
{
    ClientsTab t;
    ASSERT_EQ(t.list()->rowCount(), 50);
    EXPECT_TRUE(t.list()->showsProgressRow());

    // The end of the list loads page 2, appended under the first.
    QScrollBar *bar = t.list()->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(t.waitLoaded([](const auto &s) { return s.contactBook.clientsData.currentPage == 2; }));
    EXPECT_EQ(t.list()->rowCount(), 100);

    // A search shows only the matches, searched by the service.
    ASSERT_TRUE(t.search(QStringLiteral("Olivia")));
    ASSERT_GE(t.list()->rowCount(), 1);
    for (int i = 0; i < t.list()->rowCount(); ++i)
        EXPECT_TRUE(t.list()->rowTitle(i).contains(QStringLiteral("Olivia")));

    // The avatar opens the client page, whose call button calls the client.
    const Client first = t.loaded()->contactBook.clientsData.clients.first();
    t.list()->avatarOf(0)->click();
    auto *page = t.top<ContactPageClientView>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(t.navigator.currentRouteName(), QStringLiteral("ContactPageClientView"));
    if (first.hasPhone()) {
        page->pressCall();
        ASSERT_EQ(t.calls.called.size(), 1);
        EXPECT_TRUE(t.calls.called[0].startsWith(first.contactDirections.phones.first().value));
        EXPECT_EQ(t.callScreens.size(), 1);
    }
}

TEST(ClientsTabSimulator, AClientEditedFromItsRowShowsAtOnce)
{
    ClientsTab t;
    ASSERT_TRUE(t.search(QStringLiteral("Olivia")));
    const QString renamed = t.list()->rowTitle(0) + QStringLiteral(" Edited");
    t.list()->toggle(0);
    t.list()->menuButton(0, ClientMenuItem::Kind::edit)->click();
    ContactPageClientActionView *editor = t.waitEditor();
    ASSERT_NE(editor, nullptr);
    t.type(editor->nameField(), renamed);
    ASSERT_TRUE(spinUntil([&] { return editor->saveButton()->isEnabled(); }));
    editor->saveButton()->click();
    // The editor closes and the list, still searched, shows the new name.
    ASSERT_TRUE(spinUntil([&] { return t.top<ContactBookView>() == t.view && t.rowOf(renamed) >= 0; }));
    EXPECT_EQ(t.loaded()->search, QStringLiteral("Olivia"));
}

// "Edit contact" from the client page: the page and the list show what was saved.
TEST(ClientsTabSimulator, AClientEditedFromItsPageShowsOnThePageAndInTheList)
{
    ClientsTab t;
    ASSERT_TRUE(t.search(QStringLiteral("Olivia")));
    const QString name = t.list()->rowTitle(0);
    t.list()->avatarOf(0)->click();
    ContactPageClientView *page = t.top<ContactPageClientView>();
    ASSERT_NE(page, nullptr);
    page->editContact();
    ContactPageClientActionView *editor = t.waitEditor();
    ASSERT_NE(editor, nullptr);
    const auto phone = std::find_if(editor->rows().begin(), editor->rows().end(),
        [](const TextFieldData &row) { return row.type == ClientContactType::phone; });
    ASSERT_NE(phone, editor->rows().end());
    t.type(editor->fieldOf(phone->id), QStringLiteral("+1 (555) 010-02-02"));
    ASSERT_TRUE(spinUntil([&] { return editor->saveButton()->isEnabled(); }));
    editor->saveButton()->click();

    // Back on the same page, which shows the saved phone, not the one it opened with.
    const QString shown = TransformerHelper::prettyDirectionTransformer(QStringLiteral("+15550100202"));
    ASSERT_TRUE(spinUntil([&] { return t.top<ContactPageClientView>() == page; }));
    ASSERT_TRUE(spinUntil([&] {
        const QList<ContactPageRow *> rows = page->rows();
        return std::any_of(rows.begin(), rows.end(), [&](ContactPageRow *row) { return row->value() == shown; });
    })) << page->rows().size();
    ASSERT_TRUE(page->client().hasPhone());
    EXPECT_EQ(TransformerHelper::clearedPhoneNumber(page->client().contactDirections.phones.first().value),
        QStringLiteral("15550100202"));

    // So does the list under it, still searched.
    t.navigator.pop();
    ASSERT_TRUE(spinUntil([&] {
        const int row = t.rowOf(name);
        return t.top<ContactBookView>() == t.view && row >= 0 && t.list()->rowSubtitle(row) == shown;
    }));
    EXPECT_EQ(t.loaded()->search, QStringLiteral("Olivia"));
}

TEST(ClientsTabSimulator, AClientCreatedFromTheAppBarIsListedAndCalled)
{
    ClientsTab t;
    ContactPageClientActionView *editor = openCreateContactEditor(t.view, t.screens);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(t.waitEditor(), editor);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    t.type(editor->nameField(), QStringLiteral("Zoe Quill"));
    t.type(editor->fieldOf(editor->rows().first().id), QStringLiteral("+380931234567"));
    ASSERT_TRUE(spinUntil([&] { return editor->saveButton()->isEnabled(); }));
    t.states.clear();
    editor->saveButton()->click();

    // The editor closes and the book loads again, showing loading first.
    ASSERT_TRUE(spinUntil([&] { return t.top<ContactBookView>() == t.view; }));
    ASSERT_TRUE(t.waitLoaded([&](const auto &) {
        return !t.states.isEmpty() && std::holds_alternative<ContactBookLoadingState>(t.states.first());
    }));

    ASSERT_TRUE(t.search(QStringLiteral("Zoe Quill")));
    const int row = t.rowOf(QStringLiteral("Zoe Quill"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(
        t.list()->rowSubtitle(row), TransformerHelper::prettyDirectionTransformer(QStringLiteral("+380931234567")));
    qobject_cast<QAbstractButton *>(t.list()->trailingOf(row))->click();
    EXPECT_EQ(t.calls.called, QStringList { "380931234567|" });

    t.list()->avatarOf(row)->click();
    ASSERT_NE(t.top<ContactPageClientView>(), nullptr);
}

TEST(ClientsTabSimulator, SelectContactSheetAddsTheNumberToTheChosenClient)
{
    ClientsTab t;
    QObject caller;
    int closed = 0;
    const int depth = t.navigator.depth();
    ContactBookSheetScope scope { t.bloc.get(), &t.calls, clientRowLinks(t.screens) };
    ContactBookModalBottomSheet *sheet = addContactToExistingModalBottomSheet(
        t.view, ModalBottomSheet { QStringLiteral("+380931112244"), &caller, std::nullopt }, scope, [&] { ++closed; });
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(t.navigator.depth(), depth + 1);
    EXPECT_EQ(sheet->title(), QStringLiteral("Select contact"));
    QApplication::processEvents();
    ClientsList *list = sheet->book()->tabsView()->clientsView()->list();
    EXPECT_FALSE(sheet->book()->tabsView()->tabBar()->isVisible());
    ASSERT_GT(list->rowCount(), 0);
    EXPECT_FALSE(list->avatarOf(0)->isEnabled());

    const Client chosen = t.loaded()->contactBook.clientsData.clients.first();
    auto *add = qobject_cast<TileAddButton *>(list->trailingOf(0));
    ASSERT_NE(add, nullptr);
    add->click();
    ContactPageClientActionView *editor = t.waitEditor();
    ASSERT_NE(editor, nullptr);
    QStringList shown;
    for (const TextFieldData &row : editor->rows())
        shown << row.controller->text;
    EXPECT_TRUE(shown.contains(QStringLiteral("+380931112244"))) << shown.join(',').toStdString();
    ASSERT_TRUE(spinUntil([&] { return editor->saveButton()->isEnabled(); }));
    editor->saveButton()->click();

    // The editor and the sheet close once the number is stored.
    ASSERT_TRUE(spinUntil([&] { return t.navigator.depth() == depth; }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, 1);
    const Client stored = waitOrThrow(t.crm->getClientById(QString::number(*chosen.id)));
    QStringList phones;
    for (const ClientContact &p : stored.contactDirections.phones)
        phones << p.value;
    EXPECT_TRUE(phones.contains(QStringLiteral("+380931112244"))) << phones.join(',').toStdString();
}

TEST(ClientsTabSimulator, TransferSheetCompletesWithTheChoiceOrNothing)
{
    ClientsTab t;
    QObject chat;
    SearchTextController search;
    QList<std::optional<TransferDialog>> results;
    ContactBookSheetScope scope { t.bloc.get(), &t.calls, {} };
    const ModalBottomSheet args { QStringLiteral("380501112233"), &chat, QStringLiteral("dialog-7") };
    const int depth = t.navigator.depth();

    // Dismissed: nothing.
    ASSERT_NE(
        transferDialodModalBottomSheet(t.view, args, &search, scope, [&](const auto &r) { results << r; }), nullptr);
    EXPECT_EQ(t.navigator.depth(), depth + 1);
    t.navigator.pop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].has_value());

    // A colleague confirmed with a message: that colleague and the message.
    ContactBookModalBottomSheet *sheet
        = transferDialodModalBottomSheet(t.view, args, &search, scope, [&](const auto &r) { results << r; });
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("Transfer dialog"));
    QApplication::processEvents();
    EmployeesList *employees = sheet->book()->tabsView()->employeesView()->list();
    int chosen = -1;
    for (int i = 0; i < employees->rowCount() && chosen < 0; ++i)
        if (employees->actionButton(i)->button()->isEnabled())
            chosen = i;
    ASSERT_GE(chosen, 0);
    const QString extension = employees->row(chosen)->objectName().section(QLatin1Char(':'), 1);
    const std::optional<Employee> colleague = employeeByExtension(*t.loaded(), extension);
    ASSERT_TRUE(colleague && colleague->vrokId);
    employees->actionButton(chosen)->button()->click();
    TransferDialogModal *modal = nullptr;
    for (auto *m : t.navigator.findChildren<TransferDialogModal *>())
        if (m->isVisible())
            modal = m;
    ASSERT_NE(modal, nullptr);
    modal->textEdit()->setPlainText(QStringLiteral("Client asks about billing"));
    modal->sendButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(t.navigator.depth(), depth);
    ASSERT_EQ(results.size(), 2);
    ASSERT_TRUE(results[1].has_value());
    EXPECT_EQ(*results[1], (TransferDialog { *colleague->vrokId, QStringLiteral("Client asks about billing") }));
}

TEST(ClientsTabSimulator, ScrollingToTheEndListsEveryClientOnceAndAsksForEachPageOnce)
{
    ClientsTab t;
    ASSERT_EQ(t.list()->rowCount(), 50);
    QScrollBar *bar = t.list()->scrollArea()->verticalScrollBar();
    for (int page = 2; page <= 3; ++page) {
        // The rows of the page before are laid out first.
        spinUntil([&] { return bar->maximum() > 0 && bar->value() < bar->maximum(); }, 2000);
        bar->setValue(bar->maximum());
        ASSERT_TRUE(t.waitLoaded([page](const auto &s) { return s.contactBook.clientsData.currentPage == page; }))
            << "page " << page;
    }
    // The last page: no further request however far it is scrolled.
    bar->setValue(bar->maximum());
    spinUntil([] { return false; }, 300);
    const ClientsData &data = t.loaded()->contactBook.clientsData;
    EXPECT_EQ(data.nextPage, data.currentPage);
    EXPECT_FALSE(t.list()->showsProgressRow());
    ASSERT_EQ(qint64(t.list()->rowCount()), data.total);
    QSet<QString> titles;
    for (int i = 0; i < t.list()->rowCount(); ++i)
        titles.insert(t.list()->rowTitle(i));
    EXPECT_EQ(titles.size(), t.list()->rowCount());
    QMap<QString, int> asked;
    for (const auto &request : t.server.sim.receivedRequests()) {
        if (request.value("path", std::string()) == "/minicrm/contacts")
            asked[QString::fromStdString(request.value("target", std::string()))]++;
    }
    EXPECT_EQ(asked.size(), 3) << asked.keys().join(u' ').toStdString();
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}
