// The contact book in its modes, both tabs, the hand-over message and the
// employee page.
#include "bloc/contact_book/call_actions.h"
#include "bloc/contact_book/components/contact_book_tabs_view.h"
#include "bloc/contact_book/components/employees/transfer_dialog_modal.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/contact_page/contact_page_view.h"
#include "screen_gallery.h"

#include <QPlainTextEdit>

using namespace telvana;

namespace
{

// One flag answers both questions, so the call count and the in-progress state cannot disagree:
// true gives 1 and true, false gives 0 and false.
struct GalleryCalls : CallActions {
    bool connected = false;
    int liveCallCount() const override { return connected ? 1 : 0; }
    bool activeCallInProgress() const override { return connected; }
    void callTheNumber(const QString &, const QString &) override { }
    void blindTransfer(const QString &) override { }
};

// Two static objects instead of one that is switched, so building a screen with a call does not
// change what an idle screen, built earlier, sees through its pointer. Both last until the program
// exits, and callers must not delete them.
GalleryCalls *calls(bool connected)
{
    static GalleryCalls idle;
    static GalleryCalls inCall = [] {
        GalleryCalls c;
        c.connected = true;
        return c;
    }();
    return connected ? &inCall : &idle;
}

// A null vrok leaves vrokId unset. The other strings are expected to be present.
Employee colleague(const char *staffId, const char *ext, const char *fio, bool online, const char *vrok,
    QStringList departments, bool me = false)
{
    Employee e;
    e.staffId = QString::fromLatin1(staffId);
    e.extensionNumber = QString::fromLatin1(ext);
    e.fio = QString::fromUtf8(fio);
    e.email = QString::fromUtf8(fio).toLower().replace(QLatin1Char(' '), QLatin1Char('.')) + "@northwind.example";
    e.status = online ? EmployeeStatus::online : EmployeeStatus::offline;
    if (vrok)
        e.vrokId = QString::fromLatin1(vrok);
    e.departments = departments;
    e.isCurrentUser = me;
    e.directions.main << EmployeeContact { EmployeeContactType::sip, QStringLiteral("sip_") + ext };
    return e;
}

// Returns a fresh copy on each call, so a screen may alter its book without touching the others.
// No clients are filled in.
ContactBookLoadedState book()
{
    ContactBookLoadedState s;
    s.extensionNumber = QStringLiteral("1001");
    s.host = QStringLiteral("northwind.telvana.example");
    s.onlyOnline = false;
    // Screens below pick people by index, so keep the order. The first entry is the current user,
    // and its extension matches the one set on the state. The rest mix online and offline, with
    // and without a vrokId, and in one, two or no departments.
    s.contactBook.employees = {
        colleague("7001", "1001", "Anna Petrova", true, "vr-1001", { "301" }, true),
        colleague("7002", "1003", "Boris Ivanov", true, "vr-1003", { "301" }),
        colleague("7003", "1004", "Carla Mendes", false, nullptr, { "302" }),
        colleague("7004", "1005", "Dmitri Orlov", true, "vr-1005", { "301", "302" }),
        colleague("7100", "1100", "Elena Novak", true, "vr-1100", {}),
        colleague("7101", "1101", "Farid Haddad-Lindqvist Castillo", false, "vr-1101", { "302" }),
        colleague("7102", "1102", "Greta Moreau", true, nullptr, { "301" }),
    };
    // The ids link to the department lists of the employees. Nobody above belongs to 303, which
    // gives a department with a long name and no members.
    s.contactBook.departments
        = { Department { "301", "Support", "4021", "2001" }, Department { "302", "Sales", "4021", "2002" },
              Department { "303", "Billing and accounts receivable", "4021", "2003" } };
    return s;
}

QWidget *contactBook(ContactBookMode mode, int tab = 0, bool connected = false)
{
    ContactBookViewArgs args;
    args.mode = mode;
    args.dialogId = QStringLiteral("dialog-1");
    auto *view = new ContactBookView([](const ContactBookEvent &) {}, calls(connected), args);
    view->render(book());
    // The tab is selected after rendering, and 0 keeps the one the view starts with. The same
    // index can mean different tabs: departments are tab 2 in the main mode but tab 1 when
    // transferring a call.
    if (tab > 0)
        view->tabsView()->selectTab(tab);
    return view;
}

} // namespace

TELVANA_GALLERY_SCREENS(contact_book)
{
    gallery.add(QStringLiteral("contact_book_main_clients"), [] { return contactBook(ContactBookMode::isMain); });
    gallery.add(QStringLiteral("contact_book_main_employees"), [] { return contactBook(ContactBookMode::isMain, 1); });
    gallery.add(
        QStringLiteral("contact_book_main_departments"), [] { return contactBook(ContactBookMode::isMain, 2); });
    gallery.add(QStringLiteral("contact_book_new_call"), [] { return contactBook(ContactBookMode::newCall); });
    gallery.add(QStringLiteral("contact_book_transfer_call"),
        [] { return contactBook(ContactBookMode::transferCall, 0, true); });
    gallery.add(QStringLiteral("contact_book_transfer_call_departments"),
        [] { return contactBook(ContactBookMode::transferCall, 1, true); });
    gallery.add(
        QStringLiteral("contact_book_select_contact"), [] { return contactBook(ContactBookMode::selectContact); });
    gallery.add(
        QStringLiteral("contact_book_transfer_dialog"), [] { return contactBook(ContactBookMode::transferDialog); });
    // Built by hand because contactBook() would render the loaded book. The error screen below
    // does the same.
    gallery.add(QStringLiteral("contact_book_loading"), [] {
        ContactBookViewArgs args;
        auto *view = new ContactBookView([](const ContactBookEvent &) {}, calls(false), args);
        view->render(ContactBookLoadingState {});
        return view;
    });
    gallery.add(QStringLiteral("contact_book_error"), [] {
        ContactBookViewArgs args;
        auto *view = new ContactBookView([](const ContactBookEvent &) {}, calls(false), args);
        view->render(ContactBookErrorState { QStringLiteral("Service unavailable") });
        return view;
    });
    gallery.add(QStringLiteral("contact_book_employees_empty"), [] {
        ContactBookViewArgs args;
        args.mode = ContactBookMode::newCall;
        auto *view = new ContactBookView([](const ContactBookEvent &) {}, calls(false), args);
        ContactBookLoadedState empty = book();
        // Only the employees are removed. The departments stay, so this is a loaded book with an
        // empty list and not an empty state.
        empty.contactBook.employees.clear();
        view->render(empty);
        return view;
    });
    gallery.add(
        QStringLiteral("contact_book_accompanying_message"),
        [] {
            auto *modal = new TransferDialogModal(gallery::outside("Boris Ivanov"), QStringLiteral("vr-1003"), {});
            modal->textEdit()->setPlainText(QStringLiteral("The client asks about the invoice of December."));
            return modal;
        },
        360);
    gallery.add(QStringLiteral("contact_page_employee"), [] {
        // Index 1 is extension 1003, online and with a vrokId. The entry is copied out of the
        // temporary book, so the contacts added next affect this page alone.
        Employee e = book().contactBook.employees[1];
        e.directions.additional << EmployeeContact { EmployeeContactType::phone, QStringLiteral("15552001003") }
                                << EmployeeContact { EmployeeContactType::outerSip,
                                       QStringLiteral("boris@pbx.northwind.example") };
        return new ContactPageView({ e, false }, calls(false), false, false);
    });
    gallery.add(QStringLiteral("contact_page_transfer"), [] {
        // Index 2 is extension 1004, offline and without a vrokId. It is paired with the connected
        // calls object, so the page sees a call that could be transferred.
        Employee e = book().contactBook.employees[2];
        return new ContactPageView({ e, false }, calls(true), true, false);
    });
}
