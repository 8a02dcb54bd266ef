// The call history: both tabs with rows (one row open), empty lists, loading
// and the error page.
#include "bloc/call_history/call_history_view.h"
#include "repositories/telephony_data_store_repository.h"
#include "screen_gallery.h"
#include "ui/elements/menu_tile.h"
#include "ui/widgets/expandable_list.h"
#include "ui/widgets/expandable_tile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace telvana;

namespace
{

// Renders the call history page from fixed sample data and registers a named gallery entry for
// each state, plus one for a row menu. The page entries share one path: a state, often from
// loaded(), goes to page(), which builds the view with stub links, renders it and selects a tab.
// Events and alerts end in empty lambdas. The view's clock is pinned to this moment and the sample
// rows fall on the same day or the two before it, so whatever the view derives from links.now is
// the same on each run.
const QDateTime kNow(QDate(2026, 12, 17), QTime(15, 0, 0));

// The static is filled once, on first use, and then shared by each loaded state. Only one number
// is given an entry, and sample rows use it to exercise the lookup.
const TelephonyDataStoreRepository &store()
{
    static TelephonyDataStoreRepository telephony = [] {
        TelephonyDataStoreRepository s;
        s.setTelephonyData(QStringLiteral("380445556677"), TelephonyData::dummy(gallery::outside("Olivia Brooks")));
        return s;
    }();
    return telephony;
}

// The client name and id default to empty strings, so a row without them carries just its numbers.
MyCall myCall(const char *date, const char *caller, const char *dst, const char *type, const char *disposition,
    qint64 billsec, const char *clientName = "", const char *clientId = "")
{
    MyCall call;
    call.calldate = QString::fromLatin1(date);
    call.caller = QString::fromUtf8(caller);
    call.dst = QString::fromUtf8(dst);
    call.callType = QString::fromLatin1(type);
    call.disposition = QString::fromLatin1(disposition);
    call.billsec = billsec;
    call.clientName = gallery::outside(clientName);
    call.clientId = QString::fromUtf8(clientId);
    return call;
}

// Takes the call by value, so the side is set on a copy and the result can sit directly in a list
// initializer.
MyCall internalCall(MyCall call, InternalCallSide side)
{
    call.employeeSide = side;
    return call;
}

MissedCall missedCall(const char *date, const char *caller, const char *type, const char *disposition,
    const char *scheme, const char *clientName = "")
{
    MissedCall call;
    call.calldate = QString::fromLatin1(date);
    call.caller = QString::fromUtf8(caller);
    call.dst = QStringLiteral("0445001020");
    call.callType = QString::fromLatin1(type);
    call.disposition = QString::fromLatin1(disposition);
    call.schemeName = QString::fromUtf8(scheme);
    call.clientName = gallery::outside(clientName);
    return call;
}

// The state keeps a raw pointer to store(), which stays valid when the state is copied because the
// store is static. With empty set, the user and the store are still filled in and only the lists
// keep their defaults.
CallHistoryLoadedState loaded(bool empty = false)
{
    CallHistoryLoadedState s;
    s.user.id = 4021;
    s.user.extensionNumber = QStringLiteral("1001");
    s.telephonyData = &store();
    if (empty)
        return s;
    // Newest first. Answered rows carry a billsec of 125, 48 or 305, the others 0. The first row
    // has no client name, but its dst matches the number in store().
    s.myCallsList = {
        myCall("2026-12-17 14:35:12", "1001", "380445556677", "out", "ANSWERED", 125, "", "9101"),
        myCall("2026-12-17 11:58:03", "380671234567", "1001", "in", "NO ANSWER", 0),
        internalCall(myCall("2026-12-16 17:20:44", "2001", "1001", "internal", "ANSWERED", 48, "Mark Jensen"),
            InternalCallSide::received),
        internalCall(myCall("2026-12-16 12:07:31", "1001", "2002", "internal", "NO ANSWER", 0, "Sofia Russo"),
            InternalCallSide::placed),
        myCall("2026-12-16 09:02:10", "380931112233", "1001", "callback", "BUSY", 0),
        myCall("2026-12-15 16:41:27", "1001", "380501112233", "out", "ANSWERED", 305,
            "Maximilian Alexander Montgomery-Fitzwilliam III"),
    };
    // The first two entries repeat the date and number of the unanswered 11:58:03 and 09:02:10
    // rows above, so change both lists together.
    s.missedCallsList = {
        missedCall("2026-12-17 11:58:03", "380671234567", "in", "NO ANSWER", "Main line"),
        missedCall("2026-12-16 09:02:10", "380931112233", "callback", "BUSY", "Weekend overflow queue"),
        missedCall("2026-12-15 22:15:09", "380445556677", "in", "NO ANSWER", "After hours", "Olivia Brooks"),
    };
    return s;
}

// Returns a view without a parent, so the caller takes it over. Tab 0 is the default and 1 shows
// missed calls.
CallHistoryViewWidget *page(const CallHistoryState &state, int tab = 0)
{
    CallHistoryViewLinks links;
    links.now = [] { return kNow; };
    links.showAlert = [](QWidget *, const QString &) {};
    auto *view = new CallHistoryViewWidget([](const CallHistoryEvent &) {}, links);
    view->render(state);
    view->tabBar()->setCurrentIndex(tab);
    return view;
}

} // namespace

TELVANA_GALLERY_SCREENS(call_history)
{
    gallery.add(QStringLiteral("call_history_my_calls"), [] { return page(loaded()); });
    gallery.add(QStringLiteral("call_history_missed_calls"), [] { return page(loaded(), 1); });
    gallery.add(QStringLiteral("call_history_row_open"), [] {
        CallHistoryViewWidget *view = page(loaded());
        if (SliverExpandableList *list = view->list(CallsListType::my))
            list->toggle(0);
        // Let the row finish opening before the picture is taken.
        QElapsedTimer opening;
        opening.start();
        // Animations advance only while events are processed, so a plain sleep would leave the row
        // half open. The loop runs 100 ms past the animation's length, and each pass is limited to
        // 20 ms.
        while (opening.elapsed() < SliverExpandableTile::kDurationMs + 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return view;
    });
    // A row menu without a contact: its "more" pop-up with the visitor's entry
    // (enabled) and without one (greyed), each drawn in place under the strip.
    gallery.add(QStringLiteral("row_menu_more_popup"), [] {
        auto *screen = new QWidget;
        screen->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(screen);
        for (const char *visitor : { "GA1.2.3", "" }) {
            auto *tile = new MenuTile(std::nullopt, QString::fromLatin1(visitor), QString(),
                QStringLiteral("380445556677"), false, 4021, MenuTile::Actions {});
            column->addWidget(tile);
            // The button is found by its object name. If it or its menu is absent, the tile is
            // still shown alone.
            if (auto *more = tile->findChild<QToolButton *>(QStringLiteral("more")); more && more->menu()) {
                QMenu *menu = more->menu();
                // Qt::Widget drops the pop-up window type, so the menu is laid out inside the
                // screen, which now also owns it.
                menu->setParent(screen, Qt::Widget);
                column->addWidget(menu, 0, Qt::AlignRight);
            }
        }
        // The stretch takes the spare height and keeps the tiles and menus packed at the top.
        column->addStretch(1);
        return screen;
    });
    gallery.add(QStringLiteral("call_history_empty"), [] { return page(loaded(true)); });
    gallery.add(QStringLiteral("call_history_missed_empty"), [] { return page(loaded(true), 1); });
    gallery.add(QStringLiteral("call_history_loading"), [] { return page(CallHistoryLoadingState {}); });
    gallery.add(QStringLiteral("call_history_error"),
        [] { return page(CallHistoryErrorState { QStringLiteral("Connection timed out") }); });
}
