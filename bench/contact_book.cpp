// The contact tab with a large project: first paint of the employees tab with
// 2,000 colleagues and 1,000 loaded clients, and one search keystroke (the
// state the state object emits for it) to the repainted list.
#include "bloc/contact_book/call_actions.h"
#include "bloc/contact_book/components/contact_book_tabs_view.h"
#include "bloc/contact_book/contact_book_view.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

using namespace telvana;

namespace
{

// Reports no live call and ignores requests, so the view is measured in its idle state. The view
// is given a pointer to it, so it is declared before the view and outlives it.
struct IdleCalls : CallActions {
    int liveCallCount() const override { return 0; }
    bool activeCallInProgress() const override { return false; }
    void callTheNumber(const QString &, const QString &) override { }
    void blindTransfer(const QString &) override { }
};

// The first name changes with each employee and the surname with every tenth, giving 80 pairs
// before they repeat. The appended index keeps names distinct: employee 14 is "Elena Ivanov 14".
const char *const kNames[] = { "Anna", "Boris", "Carla", "Dmitri", "Elena", "Farid", "Greta", "Hugo", "Ines", "Jonas" };
const char *const kSurnames[] = { "Petrova", "Ivanov", "Mendes", "Orlov", "Novak", "Haddad", "Moreau", "Becker" };

ContactBookLoadedState bigBook()
{
    ContactBookLoadedState s;
    s.extensionNumber = QStringLiteral("1000");
    s.host = QStringLiteral("northwind.example");
    // Keeps offline colleagues in the list, so the filter does not shrink the load.
    s.onlyOnline = false;
    // Gives the ids 300 to 319. Employees pick theirs with i % 20, so each department gets 100 of
    // them; employee 25 belongs to 305.
    for (int i = 0; i < 20; ++i)
        s.contactBook.departments << Department { QString::number(300 + i), QStringLiteral("Department %1").arg(i),
            QStringLiteral("4021"), QString::number(2000 + i) };
    for (int i = 0; i < 2000; ++i) {
        Employee e;
        e.staffId = QString::number(7000 + i);
        e.extensionNumber = QString::number(1000 + i);
        e.fio = QStringLiteral("%1 %2 %3")
                    .arg(QString::fromLatin1(kNames[i % 10]), QString::fromLatin1(kSurnames[(i / 10) % 8]))
                    .arg(i);
        e.email = QStringLiteral("user%1@northwind.example").arg(i);
        // Each third employee, starting with 0, is offline: 667 of the 2,000.
        e.status = i % 3 ? EmployeeStatus::online : EmployeeStatus::offline;
        e.vrokId = QStringLiteral("vr-%1").arg(i);
        e.departments << QString::number(300 + i % 20);
        e.directions.main << EmployeeContact { EmployeeContactType::sip, QStringLiteral("sip_%1").arg(i) };
        s.contactBook.employees << e;
    }
    for (int i = 0; i < 1000; ++i) {
        Client c;
        // Client ids run from 9000 to 9999, clear of the staff ids 7000 to 8999.
        c.id = 9000 + i;
        c.fullName = QStringLiteral("Client %1").arg(i);
        s.contactBook.clientsData.clients << c;
    }
    // Equals the number of clients added above, so the book counts as fully loaded.
    s.contactBook.clientsData.total = 1000;
    s.contactBook.clientsData.currentPage = 20;
    s.contactBook.clientsData.nextPage = 20;
    return s;
}

void BM_ContactTabFirstPaint(benchmark::State &state)
{
    IdleCalls calls;
    const ContactBookLoadedState book = bigBook();
    for (auto _ : state) {
        ContactBookViewArgs args;
        // Built anew in each iteration, so its construction and first render are part of the
        // figure; the book itself is made once, outside the loop.
        ContactBookView view([](const ContactBookEvent &) {}, &calls, args);
        view.resize(600, 710);
        view.render(book);
        view.tabsView()->selectTab(1);
        // The view is never shown; grabbing it is what forces the layout and the paint.
        QPixmap shot = view.grab();
        benchmark::DoNotOptimize(shot);
    }
    state.SetLabel("2000 colleagues, 1000 clients, ms per paint");
}

void BM_SearchKeystrokeToRepaint(benchmark::State &state)
{
    IdleCalls calls;
    ContactBookLoadedState book = bigBook();
    ContactBookViewArgs args;
    ContactBookView view([](const ContactBookEvent &) {}, &calls, args);
    view.resize(600, 710);
    view.render(book);
    view.tabsView()->selectTab(1);
    // Takes the first paint out of the measurement, leaving the loop with updates of a view
    // already painted.
    view.grab();
    bool longer = false;
    for (auto _ : state) {
        // The text differs from the previous one in each iteration, so a render cannot be skipped
        // as unchanged. Both texts occur in the same 200 generated names, those with i % 10 == 4,
        // so the two directions have like results.
        book.search = longer ? QStringLiteral("elena") : QStringLiteral("elen");
        longer = !longer;
        view.render(book);
        QPixmap shot = view.grab();
        benchmark::DoNotOptimize(shot);
    }
}

} // namespace

BENCHMARK(BM_ContactTabFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchKeystrokeToRepaint)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, because the platform is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
