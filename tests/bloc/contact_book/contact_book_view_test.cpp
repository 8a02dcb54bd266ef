// The contact book screen in its modes: tabs, the buttons each row carries and
// when they are enabled, calls and transfers from rows, the hand-over dialog,
// the search fields' pause rule, errors and the employee page.
#include "bloc/contact_book/components/contact_book_search_widget.h"
#include "bloc/contact_book/components/contact_book_tabs_view.h"
#include "bloc/contact_book/components/contact_row_widget.h"
#include "bloc/contact_book/components/departments/departments_view.h"
#include "bloc/contact_book/components/employees/employees_view.h"
#include "bloc/contact_book/components/employees/transfer_dialog_modal.h"
#include "bloc/contact_book/components/row_buttons/tile_action_button_widget.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/contact_page/contact_page_view.h"
#include "contact_book_ui_support.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/custom_button_without_bg.h"
#include "ui/elements/search.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/simple_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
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

// A contact book view inside a real navigator, with fake calls, hand-fired timers and a recorder
// in place of the state object. Nothing answers the recorded events, so a click changes neither
// filters nor rows until the test renders a new state itself.
struct Screen {
    // With `asSheet` the view lies in a bottom sheet, which a finished call or transfer can close;
    // otherwise it is an ordinary page. Tests that compare navigator depths use the sheet form.
    explicit Screen(ContactBookMode mode, bool asSheet = false)
    {
        navigator.resize(600, 800);
        // A bottom route gives the navigator something to return to when the book closes.
        navigator.push(new QWidget, QStringLiteral("/core"));
        ContactBookViewArgs args;
        args.mode = mode;
        args.dialogId = QStringLiteral("dialog-7");
        // Delays run only when a test calls `timers.fire`, so no test has to sleep through a
        // tooltip or search pause.
        args.timers = timers.factory();
        args.onDialogTransferred
            = [this](const QString &to, const QString &message) { handedOver << to + "|" + message; };
        view = new ContactBookView([this](const ContactBookEvent &e) { events.push_back(e); }, &calls, args);
        if (asSheet)
            navigator.showBottomSheet(view);
        else
            navigator.push(view, QStringLiteral("contacts"));
        navigator.show();
        // The first rows are built here, before a test can touch `calls`. A test that changes
        // something read at build time, such as `calls.connected`, has to make the view build them
        // again.
        view->render(loadedBook());
    }
    ContactBookTabsView *tabs() const { return view->tabsView(); }
    EmployeesList *employees() const { return tabs()->employeesView()->list(); }
    // Needs a mode with a Departments tab: `departmentsView()` is null in the other modes, so
    // check it first.
    DepartmentsList *departments() const { return tabs()->departmentsView()->list(); }
    // Finds a row by its object name, "employee:" plus the extension, so tests do not depend on
    // the sort order. It looks through built rows only and returns -1 for an extension that has no
    // row yet.
    int rowOf(const char *ext) const
    {
        for (int i = 0; i < employees()->rowCount(); ++i)
            if (employees()->row(i)->objectName() == QStringLiteral("employee:") + ext)
                return i;
        return -1;
    }
    // The extension must have a built row, because a -1 from `rowOf` is passed on unchecked.
    TileIconButton *buttonOf(const char *ext) const { return employees()->actionButton(rowOf(ext))->button(); }
    // An empty string means that there is no host, no current message, or a message without text.
    QString snackBar() const
    {
        SnackBarHost *host = navigator.snackBarHost();
        return host && host->current() ? host->current()->message : QString();
    }
    // Picks the recorded events of one type, in the order they were sent. The list is a copy made
    // at the time of the call, so call it again after further actions.
    template <class E> QList<E> sent() const
    {
        QList<E> out;
        for (const auto &e : events)
            if (const E *x = std::get_if<E>(&e))
                out << *x;
        return out;
    }

    Navigator navigator;
    FakeCalls calls;
    ManualTimers timers;
    std::vector<ContactBookEvent> events;
    QStringList handedOver;
    ContactBookView *view = nullptr;
};

QStringList tabTitles(QTabBar *bar)
{
    QStringList out;
    for (int i = 0; i < bar->count(); ++i)
        out << bar->tabText(i);
    return out;
}

} // namespace

TEST(ContactBookView, EachModeHasItsTabs)
{
    // `tabBar` tells whether the bar itself shows: a mode with a single tab still has a bar object
    // with one title, but hides it.
    struct Case {
        ContactBookMode mode;
        QStringList titles;
        bool tabBar;
    } cases[] = {
        { ContactBookMode::isMain, { "Clients", "Employees", "Departments" }, true },
        { ContactBookMode::newCall, { "Employees", "Departments" }, true },
        { ContactBookMode::transferCall, { "Employees", "Departments" }, true },
        { ContactBookMode::selectContact, { "Clients" }, false },
        { ContactBookMode::transferDialog, { "Employees" }, false },
    };
    for (const Case &c : cases) {
        Screen s(c.mode);
        ASSERT_NE(s.tabs(), nullptr);
        EXPECT_EQ(tabTitles(s.tabs()->tabBar()), c.titles) << int(c.mode);
        // `isVisible` can be true only because the Screen constructor has shown the navigator; a
        // child of a hidden window would report false in every mode.
        EXPECT_EQ(s.tabs()->tabBar()->isVisible(), c.tabBar) << int(c.mode);
        // Without the tab the departments view is not created at all, rather than created and
        // hidden.
        EXPECT_EQ(s.tabs()->departmentsView() != nullptr, c.titles.contains("Departments"));
        // The first tab is reported once the view is shown.
        QCoreApplication::processEvents();
        // Stops the case here if nothing was reported, since `first()` on an empty list is not
        // allowed.
        ASSERT_FALSE(s.sent<ContactBookMainTabChangedEvent>().isEmpty());
        EXPECT_EQ(s.sent<ContactBookMainTabChangedEvent>().first().tabIndex, 0);
    }
}

TEST(ContactBookView, RowButtonsFollowTheModeAndTheCall)
{
    // ext -> (kind, enabled) for the four employee rows
    struct Case {
        // One mode with one call situation, and the expected state of the button in the row of
        // each extension. 214 is the user, 1004 is offline and 1005 has no messenger id, so 1005
        // can be called or transferred to but not handed a dialog.
        const char *name;
        ContactBookMode mode;
        bool connected;
        RowButtonKind kind;
        std::map<std::string, bool> enabled;
    } cases[] = {
        { "main", ContactBookMode::isMain, false, RowButtonKind::call,
            { { "214", false }, { "1003", true }, { "1004", false }, { "1005", true } } },
        { "new call", ContactBookMode::newCall, true, RowButtonKind::call,
            { { "214", false }, { "1003", true }, { "1004", false }, { "1005", true } } },
        { "transfer, no connected call", ContactBookMode::transferCall, false, RowButtonKind::transfer,
            { { "214", false }, { "1003", false }, { "1004", false }, { "1005", false } } },
        { "transfer, connected call", ContactBookMode::transferCall, true, RowButtonKind::transfer,
            { { "214", false }, { "1003", true }, { "1004", false }, { "1005", true } } },
        { "hand-over", ContactBookMode::transferDialog, false, RowButtonKind::transferDialog,
            { { "214", false }, { "1003", true }, { "1004", false }, { "1005", false } } },
    };
    for (const Case &c : cases) {
        Screen s(c.mode);
        // The constructor has already built rows by now, so setting this alone would leave their
        // buttons as they were.
        s.calls.connected = c.connected;
        // Passing through the loading state makes the next render build the rows anew instead of
        // updating a list that is already loaded.
        s.view->render(ContactBookLoadingState {});
        s.view->render(loadedBook()); // rows read the call when they are built
        // The map below names four extensions; the exact count also rules out an extra row that no
        // case would check.
        ASSERT_EQ(s.employees()->rowCount(), 4) << c.name;
        for (const auto &[ext, enabled] : c.enabled) {
            const int row = s.rowOf(ext.c_str());
            ASSERT_GE(row, 0);
            EXPECT_EQ(s.employees()->actionButton(row)->kind(), c.kind) << c.name << " " << ext;
            EXPECT_EQ(s.employees()->actionButton(row)->button()->isEnabled(), enabled) << c.name << " " << ext;
        }
        if (c.mode == ContactBookMode::transferDialog) {
            // Grey for the user's own row; black (but inert) without a messenger id.
            EXPECT_EQ(s.buttonOf("214")->iconColor(), QColor::fromRgba(0xFF979797));
            // The colour tells two disabled buttons apart: 1005 is as unpressable as 214 but keeps
            // the black icon.
            EXPECT_EQ(s.buttonOf("1005")->iconColor(), QColor(Qt::black));
        }
        // The hand-over mode has no departments view, so the pointer is null there and the block
        // is skipped.
        if (DepartmentsList *departments = s.tabs()->departmentsView() ? s.departments() : nullptr) {
            ASSERT_EQ(departments->rowCount(), 2);
            EXPECT_EQ(departments->row(0)->subtitle(), QStringLiteral("northwind.example"));
            EXPECT_EQ(departments->row(1)->subtitle(), QStringLiteral("northwind.example"));
            // A department has no online state to consider, so just one case disables its button:
            // transfer mode with no connected call, where both sides of the condition are false.
            // "new call" gives true from the mode alone.
            const bool enabled = c.mode != ContactBookMode::transferCall || c.connected;
            EXPECT_EQ(departments->actionButton(0)->button()->isEnabled(), enabled) << c.name;
        }
    }
}

TEST(ContactBookView, OwnRowAndOfflineColleague)
{
    Screen s(ContactBookMode::isMain);
    // The user's own row stays in the list, marked by a suffix after the name, instead of being
    // left out.
    ContactRowWidget *own = s.employees()->row(s.rowOf("214"));
    EXPECT_EQ(own->titleSuffix(), QStringLiteral(" (It's you)"));
    EXPECT_EQ(own->subtitle(), QStringLiteral("Ext. number: 214"));
    EXPECT_TRUE(s.employees()->row(s.rowOf("1003"))->titleSuffix().isEmpty());
    // Disabled buttons ignore presses.
    s.buttonOf("1004")->click();
    s.buttonOf("214")->click();
    // `click()` on a disabled Qt button emits nothing, so neither the offline colleague nor the
    // user's own number reaches the telephony.
    EXPECT_TRUE(s.calls.called.isEmpty());
}

TEST(ContactBookView, CallFromARowAndTheLimitOfFiveCalls)
{
    {
        Screen s(ContactBookMode::isMain);
        s.buttonOf("1003")->click();
        // The fake records a call as number, bar, client id. A colleague is not a client, so
        // nothing follows the bar.
        EXPECT_EQ(s.calls.called, QStringList { "1003|" });
    }
    {
        // The new-call sheet closes after a call...
        Screen s(ContactBookMode::newCall, true);
        // Taken with the sheet open, so one level less afterwards means that the sheet has gone
        // and the page below it is still there.
        const int depth = s.navigator.depth();
        s.buttonOf("1003")->click();
        EXPECT_EQ(s.calls.called, QStringList { "1003|" });
        EXPECT_EQ(s.navigator.depth(), depth - 1);
    }
    {
        // ...but with five live calls it refuses, says why and stays.
        Screen s(ContactBookMode::newCall, true);
        // Set after the rows were built and still obeyed: the number of live calls is read at the
        // press, while the connected call is read when the row is built.
        s.calls.live = 5;
        const int depth = s.navigator.depth();
        s.buttonOf("1003")->click();
        EXPECT_TRUE(s.calls.called.isEmpty());
        EXPECT_EQ(s.snackBar(), QStringLiteral("You have reached maximum active calls"));
        // The sheet closes only after a call that was really placed, so the user can end another
        // call and try again from the same list.
        EXPECT_EQ(s.navigator.depth(), depth);
    }
}

// A name with letters is dialled whole, while a phone number is reduced to its digits: "+1 (555)
// 010-0101" loses the plus, spaces, brackets and hyphen and becomes "15550100101".
TEST(ContactBookView, TheNumberDialled)
{
    const std::pair<const char *, const char *> cases[] = {
        { "anna_1001", "anna_1001" },
        { "+1 (555) 010-0101", "15550100101" },
        { "*1003", "1003" },
        { "1003", "1003" },
    };
    for (const auto &[given, dialled] : cases)
        EXPECT_EQ(TileCallButton::numberToDial(QString::fromUtf8(given)), QString::fromUtf8(dialled)) << given;

    FakeCalls calls;
    ManualTimers timers;
    // The button is tested without a contact book around it. The client id comes before the phone
    // here but after it in the fake's record: "+1 555 0100" with id 9101 is recorded as
    // "15550100|9101".
    TileCallButton client(
        &calls, QStringLiteral("9101"), QStringLiteral("+1 555 0100"), false, false, timers.factory());
    client.click();
    EXPECT_EQ(calls.called, QStringList { "15550100|9101" });
    // The tooltip waits two seconds after the button is built.
    EXPECT_FALSE(client.showsTooltip());
    // `fire` returns how many waiting timers it ran, so 1 shows that the button had started one
    // with this delay.
    EXPECT_EQ(timers.fire(2000), 1);
    EXPECT_TRUE(client.showsTooltip());
    EXPECT_EQ(client.toolTip(), QStringLiteral("Call"));
}

TEST(ContactBookView, BlindTransferFromTheTransferSheet)
{
    Screen s(ContactBookMode::transferCall, true);
    // A transfer needs a connected call to act on. The two renders below rebuild the rows with it;
    // without them the button would stay disabled and the click would do nothing.
    s.calls.connected = true;
    s.view->render(ContactBookLoadingState {});
    s.view->render(loadedBook());
    const int depth = s.navigator.depth();
    s.buttonOf("1003")->click();
    EXPECT_EQ(s.calls.transfers, QStringList { "1003" });
    // The message belongs to the navigator's own host, so it can still be read after the sheet
    // that caused it has closed.
    EXPECT_EQ(s.snackBar(), QStringLiteral("Transfer to 1003"));
    EXPECT_EQ(s.navigator.depth(), depth - 1);
}

// The hand-over takes two steps: the row button opens a dialog above the sheet, and only its send
// button calls `onDialogTransferred`. Cancelling must leave both the list and the recorded
// hand-overs untouched.
TEST(ContactBookView, HandOverWithAnAccompanyingMessage)
{
    Screen s(ContactBookMode::transferDialog, true);
    // The reference for the whole test: the dialog adds one level, cancelling returns to this
    // depth, and sending ends one below it.
    const int sheetDepth = s.navigator.depth();
    s.buttonOf("1003")->click();
    auto *modal = s.navigator.findChild<TransferDialogModal *>();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(s.navigator.depth(), sheetDepth + 1);
    // A message is required, so sending is possible only while the field holds text. The checks
    // below go from empty to "x" and back to empty.
    EXPECT_FALSE(modal->sendEnabled());
    modal->textEdit()->setPlainText(QStringLiteral("x"));
    EXPECT_TRUE(modal->sendEnabled());
    modal->textEdit()->clear();
    EXPECT_FALSE(modal->sendEnabled());

    // Cancel returns to the list in the sheet.
    modal->cancelButton()->click();
    // Lets work queued by the closing dialog finish before the depth is read and a second dialog
    // is opened.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.navigator.depth(), sheetDepth);
    EXPECT_TRUE(s.handedOver.isEmpty());

    s.buttonOf("1003")->click();
    QCoreApplication::processEvents();
    modal = nullptr;
    // The cancelled dialog may still be among the navigator's children, so a plain `findChild`
    // could return the old one. The visible dialog is the one just opened.
    for (auto *m : s.navigator.findChildren<TransferDialogModal *>())
        if (m->isVisible())
            modal = m;
    ASSERT_NE(modal, nullptr);
    modal->textEdit()->setPlainText(QStringLiteral("Client asks about billing"));
    modal->sendButton()->click();
    // The recipient is the colleague's messenger id, "vr-1003", and not the extension that the row
    // was found by.
    EXPECT_EQ(s.handedOver, QStringList { "vr-1003|Client asks about billing" });
    EXPECT_EQ(s.navigator.depth(), sheetDepth - 1); // dialog and sheet closed
}

TEST(ContactBookView, SearchWaitsForAPauseAndThreeCharacters)
{
    Screen s(ContactBookMode::isMain);
    // Tab 1 is Employees in this mode: Clients comes first and Departments last.
    s.tabs()->selectTab(1);
    Search *field = s.tabs()->employeesView()->filters()->search()->field();
    QLineEdit *edit = field->lineEdit();
    // A lambda, so that each check reads the searches sent up to that moment.
    auto searches = [&] {
        QStringList out;
        for (const auto &e : s.sent<ContactBookClientsSearchEvent>())
            out << e.search;
        return out;
    };
    QTest::keyClicks(edit, QStringLiteral("ab"));
    // Two characters start no timer at all, so there is nothing to fire after the pause.
    EXPECT_EQ(s.timers.fire(750), 0);
    EXPECT_TRUE(searches().isEmpty());

    QTest::keyClicks(edit, QStringLiteral("c"));
    QTest::keyClick(edit, Qt::Key_Backspace); // back to two: the scheduled search stays
    // The third character scheduled the search and fixed its text. Backspace neither cancels nor
    // replaces it, which is why "abc" is sent although the field now shows "ab".
    EXPECT_EQ(s.timers.fire(750), 1);
    EXPECT_EQ(searches(), QStringList { "abc" });

    // The departments tab shares the text.
    EXPECT_EQ(s.tabs()->departmentsView()->filters()->search()->field()->lineEdit()->text(), QStringLiteral("ab"));

    QTest::keyClicks(edit, QStringLiteral("cd"));
    field->clearButton()->click(); // at once, and the pending search is dropped
    // The added "cd" is never searched: clearing sends an empty text straight away, without the
    // pause or the three-character minimum. The extra parentheses keep the macro from splitting
    // its arguments at the comma inside the braces.
    EXPECT_EQ(searches(), (QStringList { "abc", "" }));
    EXPECT_EQ(s.timers.fire(750), 0);
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST(ContactBookView, ErrorPageWithOneAlertPerFailure)
{
    Screen s(ContactBookMode::isMain);
    s.view->render(ContactBookErrorState { QStringLiteral("Staff unavailable") });
    ASSERT_NE(s.view->errorPage(), nullptr);
    // The alert is shown from the event loop and not during `render`, so it cannot be read before
    // this.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.snackBar(), QStringLiteral("Staff unavailable"));
    // An empty message replaces the alert. If the second render raised it again, its text would be
    // back in the snack bar.
    s.navigator.snackBarHost()->showSnackBar(SnackBar {});
    s.view->render(ContactBookErrorState { QStringLiteral("Staff unavailable") });
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.snackBar().isEmpty());

    s.view->errorPage()->reloadButton()->click();
    // Exactly one also shows that building the view and drawing the error twice sent no load of
    // their own.
    ASSERT_EQ(s.sent<ContactBookLoadEvent>().size(), 1);
    EXPECT_EQ(s.sent<ContactBookLoadEvent>().first().page, 1);
}

TEST(ContactBookView, TheMainPageDropsALeftoverSearch)
{
    // The main page, built with its empty field, tells the state object so;
    // drawing a searched state sends nothing more.
    Screen s(ContactBookMode::isMain);
    // Sent by the constructor's work alone, before any search state is drawn.
    EXPECT_EQ(s.sent<ContactBookMainPageShownEvent>().size(), 1);
    ContactBookLoadedState searched = loadedBook();
    // The state holds a search that nobody typed here. Drawing it must not look like typing, or
    // the view would send the state's own text back to the state object.
    searched.search = QStringLiteral("Bor");
    s.view->render(searched);
    // Gives an event queued by the render a chance to arrive, so that the emptiness checked next
    // means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.sent<ContactBookClientsSearchEvent>().isEmpty());

    // A sheet keeps the search.
    Screen sheet(ContactBookMode::newCall, true);
    sheet.view->render(searched);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.sent<ContactBookMainPageShownEvent>().isEmpty());
    EXPECT_TRUE(sheet.sent<ContactBookClientsSearchEvent>().isEmpty());
}

TEST(ContactBookView, EmployeeFiltersAndTheEmptyPage)
{
    Screen s(ContactBookMode::isMain);
    // This pointer is used through all the renders below, so drawing one loaded state after
    // another has to keep the same employees view.
    EmployeesView *employees = s.tabs()->employeesView();
    employees->filters()->onlineBox()->click();
    ASSERT_EQ(s.sent<ContactBookOnlineFilterEvent>().size(), 1);
    // The event carries the new value of the box, not just the fact that it was pressed.
    EXPECT_TRUE(s.sent<ContactBookOnlineFilterEvent>().first().onlyOnline);

    // The department menu lists every department and "No department".
    ContactBookLoadedState book = loadedBook();
    book.onlyDepartments = { QStringLiteral("none") };
    // The ticks in the menu come from the rendered state, so the "none" filter has to be drawn
    // before the menu is examined.
    s.view->render(book);
    EmployeesByDepartmentFilter *filter = employees->filters()->departmentFilter();
    // Called for its effect, not its result: the boxes are looked up only after the menu has been
    // asked for.
    filter->menu();
    ASSERT_NE(filter->checkBoxOf(QStringLiteral("301")), nullptr);
    ASSERT_NE(filter->checkBoxOf(QStringLiteral("none")), nullptr);
    EXPECT_TRUE(filter->checkBoxOf(QStringLiteral("none"))->isChecked());
    // 302 is not in the filter, so this click adds it; "none" is ticked, so the next click removes
    // it. The same kind of box sends two different events depending on its state.
    filter->checkBoxOf(QStringLiteral("302"))->click();
    filter->checkBoxOf(QStringLiteral("none"))->click();
    ASSERT_EQ(s.sent<ContactBookAddDepartmentFilterEvent>().size(), 1);
    EXPECT_EQ(s.sent<ContactBookAddDepartmentFilterEvent>().first().departmentId, QStringLiteral("302"));
    ASSERT_EQ(s.sent<ContactBookRemoveDepartmentFilterEvent>().size(), 1);
    EXPECT_EQ(s.sent<ContactBookRemoveDepartmentFilterEvent>().first().departmentId, QStringLiteral("none"));
    // "none" keeps only the colleague without a department.
    ASSERT_EQ(employees->list()->rowCount(), 1);
    // The list still follows the last rendered filter, because the two clicks above only sent
    // events.
    EXPECT_EQ(employees->list()->row(0)->objectName(), QStringLiteral("employee:1005"));

    // Nobody online with the online filter on: filters over an empty list.
    ContactBookLoadedState nobody = loadedBook();
    nobody.onlyOnline = true;
    // With every colleague offline the online filter hides them all, although the book itself is
    // not empty.
    for (Employee &e : nobody.contactBook.employees)
        e.status = EmployeeStatus::offline;
    s.view->render(nobody);
    // The empty page would hide the filters and leave no way to switch the online filter off
    // again.
    EXPECT_FALSE(employees->showsEmptyPage());
    EXPECT_EQ(employees->list()->rowCount(), 0);
    // No colleagues and no filter: the empty page.
    ContactBookLoadedState empty = loadedBook();
    empty.contactBook.employees.clear();
    empty.contactBook.departments.clear();
    s.view->render(empty);
    // Both views decide on their own data, so employees and departments are emptied together to
    // check the two pages at once.
    EXPECT_TRUE(employees->showsEmptyPage());
    EXPECT_TRUE(s.tabs()->departmentsView()->showsEmptyPage());
}

TEST(ContactBookView, TheAvatarOpensTheEmployeePage)
{
    // The mode is passed on to the page that opens: its title asks whom to transfer to instead of
    // naming plain contact details.
    Screen s(ContactBookMode::transferCall, true);
    s.employees()->tapAvatar(s.rowOf("1003"));
    EXPECT_EQ(s.navigator.currentRouteName(), QStringLiteral("ContactPageView"));
    auto *page = qobject_cast<ContactPageView *>(s.navigator.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->page()->shownTitle(), QStringLiteral("Transfer to"));

    Screen handOver(ContactBookMode::transferDialog, true);
    const int depth = handOver.navigator.depth();
    handOver.employees()->tapAvatar(handOver.rowOf("1003"));
    // In the hand-over mode a tap on the avatar opens nothing, so the depth stays as it was.
    EXPECT_EQ(handOver.navigator.depth(), depth);
}

// ---------------------------------------------------------------------------

namespace
{

struct Page {
    Page(ContactPageArgs args, bool transferCall, bool newCall)
    {
        navigator.resize(600, 800);
        navigator.push(new QWidget, QStringLiteral("/core"));
        navigator.push(new QWidget, QStringLiteral("contacts"));
        navigator.show();
        // `route` opens the page in the navigator of the widget it is given and returns it, so a
        // depth read after construction already counts the page.
        page = ContactPageView::route(args, navigator.currentPage(), &calls, transferCall, newCall);
    }
    QString snackBar() const
    {
        SnackBarHost *host = navigator.snackBarHost();
        return host && host->current() ? host->current()->message : QString();
    }
    Navigator navigator;
    FakeCalls calls;
    ContactPageView *page = nullptr;
};

// An employee with an additional direction of unknown type beside the SIP one, because the two are
// treated differently. `me` marks the page as the user's own.
ContactPageArgs colleague(bool me = false)
{
    Employee e = employee("1003", "Boris Ivanov", true, QStringLiteral("vr-1003"));
    e.directions.additional << EmployeeContact { EmployeeContactType::unknown, QStringLiteral("legacy-7") };
    return { e, me };
}

} // namespace

TEST(ContactPageView, WhichRowsActInWhichMode)
{
    // rows: extension, sip direction, unknown direction
    struct Case {
        const char *name;
        bool me, transfer, newCall;
        // The numbers are in row order. The extension is inert on the user's own page, and the
        // unknown direction acts only while a transfer or a new call is being made.
        QStringList acted; // numbers acted on after tapping every row
    } cases[] = {
        { "colleague", false, false, false, { "1003", "sip_1003" } },
        { "own page", true, false, false, {} },
        { "own page, transfer", true, true, false, { "sip_1003", "legacy-7" } },
        { "colleague, new call", false, false, true, { "1003", "sip_1003", "legacy-7" } },
    };
    for (const Case &c : cases) {
        QStringList acted;
        for (int row = 0; row < 3; ++row) {
            // A new page for each tap, because a call or transfer may close the page, and its
            // record must not mix with that of the next row.
            Page p(colleague(c.me), c.transfer, c.newCall);
            // The e-mail row is the fourth, and the loop stops before it because it neither calls
            // nor transfers.
            ASSERT_EQ(p.page->rows().size(), 4) << c.name; // with the e-mail row
            p.page->rows()[row]->tap();
            acted << p.calls.transfers;
            // Cuts "1003|" down to "1003", so calls and transfers can be compared in one list.
            for (const QString &call : p.calls.called)
                acted << call.section('|', 0, 0);
        }
        // For "colleague" the first tap gives "1003", the second "sip_1003" and the third nothing,
        // so two entries remain.
        EXPECT_EQ(acted, c.acted) << c.name;
    }
}

TEST(ContactPageView, CallsTransfersAndTheLimit)
{
    {
        Page p(colleague(), false, true); // new call: the page and the book close
        const int depth = p.navigator.depth();
        p.page->extensionRow()->tap();
        EXPECT_EQ(p.calls.called, QStringList { "1003|" });
        EXPECT_EQ(p.navigator.depth(), depth - 2);
    }
    {
        Page p(colleague(), false, false);
        // Set after the page is open, as the limit is checked at the tap.
        p.calls.live = 5;
        p.page->extensionRow()->tap();
        EXPECT_TRUE(p.calls.called.isEmpty());
        EXPECT_EQ(p.snackBar(), QStringLiteral("You have reached maximum active calls"));
    }
    {
        Page p(colleague(), true, false); // a transfer does not count the calls
        p.calls.live = 5;
        const int depth = p.navigator.depth();
        p.page->extensionRow()->tap();
        EXPECT_EQ(p.calls.transfers, QStringList { "1003" });
        EXPECT_EQ(p.snackBar(), QStringLiteral("Transfer to 1003"));
        // As with a new call, both the page and the book below it close, which takes the user back
        // to where the transfer began.
        EXPECT_EQ(p.navigator.depth(), depth - 2);
        EXPECT_EQ(p.page->page()->shownTitle(), QStringLiteral("Transfer to"));
    }
}

TEST(ContactPageView, LongExtensionCopiesAndEmptyRows)
{
    Employee e = employee("1003", "Boris Ivanov", false, std::nullopt);
    // 45 characters: forty ones, a hyphen and four digits. That is long enough to be shortened on
    // screen, and the hyphen shows what copying removes.
    e.extensionNumber = QString(40, QLatin1Char('1')) + QStringLiteral("-2345");
    e.directions = {};
    e.email.clear();
    Page p({ e, false }, false, false);
    // Directions and e-mail are empty, and an empty value gets no row instead of a blank one.
    ASSERT_EQ(p.page->rows().size(), 1); // only the extension row
    EXPECT_EQ(p.page->emailRow(), nullptr);
    // The row shows 42 characters, the forty ones and "-2", and then three dots.
    EXPECT_EQ(p.page->extensionRow()->value(), e.extensionNumber.left(42) + QStringLiteral("..."));
    p.page->extensionRow()->longPress();
    // Copying starts from the full number and not from the shortened text, and keeps only its
    // digits: 44 of them, without the hyphen.
    EXPECT_EQ(QApplication::clipboard()->text(), QString(40, QLatin1Char('1')) + QStringLiteral("2345"));
    EXPECT_EQ(p.snackBar(), QStringLiteral("Number copied to clipboard"));
    EXPECT_EQ(p.page->page()->shownTitle(), QStringLiteral("Contact Info"));
}

TEST(ContactBookView, ALongStaffListBuildsItsRowsAsItIsScrolled)
{
    Screen s(ContactBookMode::isMain);
    s.tabs()->selectTab(1);
    ContactBookLoadedState many = loadedBook();
    // Extensions 2000 to 2149 join the four employees of the fixture, which makes 154.
    for (int i = 0; i < 150; ++i)
        many.contactBook.employees << employee(
            QByteArray::number(2000 + i).constData(), "Staff Member", true, std::nullopt);
    s.view->render(many);
    EmployeesList *list = s.employees();
    EXPECT_EQ(list->employeeCount(), 154);
    // All employees are known at once, but widgets exist for the first batch only. `employeeCount`
    // and `rowCount` therefore differ until the list has been scrolled through.
    EXPECT_EQ(list->rowCount(), EmployeesList::kBatch);

    auto *scroll = s.tabs()->employeesView()->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // Rows added to a shown list appear from the event loop; then the list is laid out.
    QCoreApplication::processEvents();
    // Grabbing the window forces a layout. Until then the scroll bar may have no range, and moving
    // it to its maximum would not scroll.
    s.navigator.grab();
    QCoreApplication::processEvents();
    QScrollBar *bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // Reaching the end adds one batch and not the whole rest. The check holds only while two
    // batches fit into the 154 employees.
    EXPECT_EQ(list->rowCount(), 2 * EmployeesList::kBatch);
    // `buildMore` returns false once no employee is left without a row, which ends the loop.
    while (list->buildMore()) { }
    EXPECT_EQ(list->rowCount(), 154);
    // Index 153 is the last of 154 rows, and 2149 was the last employee added, so building in
    // batches keeps the order.
    EXPECT_EQ(list->row(153)->objectName(), QStringLiteral("employee:2149"));
}
