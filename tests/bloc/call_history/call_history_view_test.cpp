// The call-history page: the row rules as tables, the page by state
// offscreen (tabs, empty lists, the error page and its alert), the one open
// row, and call-back from a row.
#include "bloc/call_history/call_history_rules.h"
#include "bloc/call_history/call_history_view.h"
#include "bloc/contact_book/components/row_buttons/contact_row_buttons_widget.h"
#include "bloc/contact_book/contact_book_ui_support.h"
#include "repositories/telephony_data_store_repository.h"
#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/painting/app_colors.h"
#include "ui/widgets/empty_page.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/expandable_list.h"
#include "ui/widgets/expandable_tile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Fixes today for the rows: myCall dates its calls on this day, so they show a time alone, while
// missedCall dates them two days earlier and they show the full date.
const QDateTime kNow(QDate(2026, 12, 17), QTime(15, 0, 0));

// employeeSide and clientId keep their defaults; a test that depends on them sets them on the
// returned call.
MyCall myCall(const char *caller, const char *dst, const char *type, const char *disposition,
    const char *clientName = "", qint64 billsec = 0)
{
    MyCall call;
    call.calldate = QStringLiteral("2026-12-17 09:05:12");
    call.caller = QString::fromUtf8(caller);
    call.dst = QString::fromUtf8(dst);
    call.callType = QString::fromUtf8(type);
    call.disposition = QString::fromUtf8(disposition);
    call.clientName = QString::fromUtf8(clientName);
    call.billsec = billsec;
    return call;
}

MissedCall missedCall(const char *caller, const char *disposition, const char *scheme, const char *clientName = "")
{
    MissedCall call;
    call.calldate = QStringLiteral("2026-12-15 22:15:09");
    call.caller = QString::fromUtf8(caller);
    call.dst = QStringLiteral("0445001020");
    call.callType = QStringLiteral("in");
    call.disposition = QString::fromUtf8(disposition);
    call.clientName = QString::fromUtf8(clientName);
    call.schemeName = QString::fromUtf8(scheme);
    return call;
}

// Holds a single number, 380445556677 as bare digits, so a row for a different number gets no name
// from here.
struct Store {
    Store()
    {
        TelephonyData known = TelephonyData::dummy(QStringLiteral("Olivia Brooks"));
        store.setTelephonyData(QStringLiteral("380445556677"), known);
    }
    TelephonyDataStoreRepository store;
};

} // namespace

// For an outside call the title is the client name first, then the store's name, then the number
// itself. The number line appears under a name and is absent when the title already is the number.
TEST(CallHistoryRows, NamesNumbersAndColours)
{
    Store s;
    struct Case {
        const char *what;
        MyCall call;
        QString title;
        int showsNumber; // 1 yes, 0 no, -1 not looked at
        bool red;
    };
    const MyCall unknown = myCall("214", "380671234567", "out", "ANSWERED");
    // An outgoing call is looked up by dst: 380445556677 is in the store, while caller is just
    // 214.
    const MyCall known = myCall("214", "380445556677", "out", "NO ANSWER");
    const MyCall named = myCall("380931112233", "214", "in", "PROPER", "Petrenko Ivan");
    // The long name is cut to its first 40 characters, which end at "Fitzwill", and three dots
    // follow, so the title is 43 characters long.
    const Case cases[] = {
        { "number unknown to the store: formatted number, no second line", unknown, unknown.getFormattedCallerNumber(),
            0, false },
        { "the store's name, number under it, unsuccessful in red", known, QStringLiteral("Olivia Brooks"), 1, true },
        { "the client name first", named, QStringLiteral("Petrenko Ivan"), 1, false },
        { "an internal call shows its caller field as it is",
            myCall("sip:anna_1001@telvana.local", "2001", "internal", "REPEATED"),
            QStringLiteral("sip:anna_1001@telvana.local"), -1, false },
        { "an internal call with a client name shows the name",
            myCall("1100", "214", "internal", "BUSY", "Anna Petrova"), QStringLiteral("Anna Petrova"), 1, true },
        { "a long name is cut after 40 characters",
            myCall("1", "2", "in", "ANSWERED", "Maximilian Alexander Montgomery-Fitzwilliam III"),
            QStringLiteral("Maximilian Alexander Montgomery-Fitzwill..."), 1, false },
    };
    for (const Case &c : cases) {
        const CallHistoryRow row = callHistoryRow(c.call, s.store, kNow);
        EXPECT_EQ(row.title, c.title) << c.what;
        if (c.showsNumber >= 0)
            EXPECT_EQ(row.number.has_value(), c.showsNumber == 1) << c.what;
        if (c.showsNumber == 1)
            EXPECT_EQ(*row.number, c.call.getFormattedCallerNumber()) << c.what;
        EXPECT_EQ(row.unsuccessful, c.red) << c.what;
        // A call never talked on says how it ended in place of a talk time of zero.
        EXPECT_EQ(row.detail, c.red ? c.call.disposition : c.call.getDuration()) << c.what;
        EXPECT_TRUE(row.detailTooltip.isEmpty()) << c.what;
    }
}

// The same NO ANSWER that marks a MyCall as unsuccessful leaves a MissedCall unmarked, and the
// detail is the scheme name rather than a duration or disposition.
TEST(CallHistoryRows, MissedCallsStayBlackAndCutTheSchemeName)
{
    Store s;
    const CallHistoryRow row
        = callHistoryRow(missedCall("380445556677", "NO ANSWER", "Weekend overflow queue"), s.store, kNow);
    EXPECT_FALSE(row.unsuccessful);
    EXPECT_EQ(row.title, QStringLiteral("Olivia Brooks"));
    EXPECT_EQ(row.detail, QStringLiteral("Weekend overflow ...")); // the first 17, then "..."
    // The tooltip carries the uncut name, so nothing is lost by the cut: "Weekend overflow " with
    // its space is 17 characters.
    EXPECT_EQ(row.detailTooltip, QStringLiteral("Weekend overflow queue"));
    // 15 December is not the day of kNow, so the date goes with the time.
    EXPECT_EQ(row.time, QStringLiteral("15 Dec 2026, 22:15"));
    EXPECT_EQ(callHistoryRow(missedCall("1", "BUSY", "Short"), s.store, kNow).detail, QStringLiteral("Short"));
}

// The side refines the icon of internal calls; with the side unknown an internal call falls back
// to the plain icon. The types in, out and callback are tried with the side unknown.
TEST(CallHistoryRows, IconByCallTypeAndDirectionAndTimeOfToday)
{
    Store s;
    const struct {
        const char *type;
        InternalCallSide side;
        const char *icon;
    } cases[] = {
        { "in", InternalCallSide::unknown, "incoming" },
        { "out", InternalCallSide::unknown, "outgoing" },
        { "callback", InternalCallSide::unknown, "callback" },
        { "internal", InternalCallSide::unknown, "internal" },
        { "internal", InternalCallSide::placed, "internal_outgoing" },
        { "internal", InternalCallSide::received, "internal_incoming" },
    };
    for (const auto &c : cases) {
        MyCall call = myCall("380671234567", "214", c.type, "ANSWERED");
        call.employeeSide = c.side;
        const CallHistoryRow row = callHistoryRow(call, s.store, kNow);
        EXPECT_EQ(
            row.iconPath, QStringLiteral("assets/images/call_statuses_and_types/%1.svg").arg(QString::fromUtf8(c.icon)))
            << c.icon;
        // The icon path carries no resource prefix; adding :/ checks that a picture of that name
        // is really built in.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + row.iconPath)) << c.icon;
        EXPECT_EQ(row.iconTooltip, QStringLiteral("ANSWERED"));
        EXPECT_EQ(row.time, QStringLiteral("09:05")) << c.type;
    }
}

// The employee is 1001 in both calls. When they placed it the other party is dst, 2001; when they
// received it the other party is caller, 2002.
TEST(CallHistoryRows, AnInternalCallNamesTheOtherParty)
{
    Store s;
    MyCall placed = myCall("1001", "2001", "internal", "ANSWERED", "", 48);
    placed.employeeSide = InternalCallSide::placed;
    MyCall received = myCall("2002", "1001", "internal", "ANSWERED", "", 20);
    received.employeeSide = InternalCallSide::received;
    EXPECT_EQ(callHistoryRow(placed, s.store, kNow).title, QStringLiteral("2001"));
    EXPECT_EQ(callHistoryRow(received, s.store, kNow).title, QStringLiteral("2002"));

    // Named from the contact book: the name, and the colleague's extension under it.
    placed.clientName = QStringLiteral("Mark Jensen");
    const CallHistoryRow named = callHistoryRow(placed, s.store, kNow);
    EXPECT_EQ(named.title, QStringLiteral("Mark Jensen"));
    ASSERT_TRUE(named.number);
    EXPECT_EQ(*named.number, QStringLiteral("2001"));
}

// The disposition decides, not the talk time: ANSWERED with billsec 0 still shows a duration and
// is not red, while FAILED, BUSY and NO ANSWER show the translated disposition.
TEST(CallHistoryRows, AFailedCallSaysHowItEndedNotATalkTime)
{
    Store s;
    const struct {
        const char *disposition;
        qint64 billsec;
        bool red;
        bool saysDisposition;
    } cases[] = {
        { "FAILED", 0, true, true },
        { "BUSY", 0, true, true },
        { "NO ANSWER", 0, true, true },
        { "ANSWERED", 0, false, false },
        { "ANSWERED", 75, false, false },
    };
    for (const auto &c : cases) {
        const MyCall call = myCall("1001", "380671234567", "out", c.disposition, "", c.billsec);
        const CallHistoryRow row = callHistoryRow(call, s.store, kNow);
        EXPECT_EQ(row.unsuccessful, c.red) << c.disposition;
        EXPECT_EQ(row.detail, c.saysDisposition ? translate(c.disposition) : call.getDuration()) << c.disposition;
    }
}

// An alert is due when the new state is an error and differs from the state before it. Timeout
// after Timeout counts as a redraw; Timeout after loading, or Server error after Timeout, is a new
// failure.
TEST(CallHistoryAlert, OnceForEachFailureNeverForARedraw)
{
    const CallHistoryState loading = CallHistoryLoadingState {};
    const CallHistoryState failed = CallHistoryErrorState { QStringLiteral("Timeout") };
    const CallHistoryState other = CallHistoryErrorState { QStringLiteral("Server error") };
    const CallHistoryState loaded = CallHistoryLoadedState {};
    const struct {
        // Empty stands for the first drawing, with no state before it; an error there still
        // alerts.
        std::optional<CallHistoryState> previous;
        CallHistoryState next;
        bool due;
    } cases[] = {
        { std::nullopt, failed, true },
        { loading, failed, true },
        { failed, failed, false },
        { failed, other, true },
        { failed, loading, false },
        { loading, loaded, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(callHistoryAlertDue(c.previous, c.next), c.due);
}

namespace
{

// Drives the page without a state object: a test hands states to render() and reads back the
// events, alerts and calls. Events in sent are recorded and not acted on, so nothing loads after a
// click until the test renders the next state. The widget holds a pointer to calls and callbacks
// into this struct, so it is declared last and destroyed first.
struct Page {
    Page()
    {
        CallHistoryViewLinks links;
        links.calls = &calls;
        links.now = [] { return kNow; };
        links.showAlert = [this](QWidget *, const QString &message) { alerts << message; };
        widget
            = std::make_unique<CallHistoryViewWidget>([this](const CallHistoryEvent &e) { sent.push_back(e); }, links);
        widget->resize(600, 700);
        widget->show();
    }
    // telephonyData points into this page's own store, so the state is good while the page lives.
    CallHistoryLoadedState loaded(QList<MyCall> my, QList<MissedCall> missed)
    {
        CallHistoryLoadedState state;
        state.myCallsList = std::move(my);
        state.missedCallsList = std::move(missed);
        state.user.id = 4021;
        state.telephonyData = &store.store;
        return state;
    }
    // Finds labels by object name inside one tab, so equal names in the other tab do not mix in.
    QList<QLabel *> labels(CallsListType type, const char *name) const
    {
        return widget->tabPage(type)->findChildren<QLabel *>(QString::fromLatin1(name));
    }
    // Lets work the widget has queued run before a test looks at the outcome.
    void settle() { QApplication::processEvents(); }

    Store store;
    FakeCalls calls;
    QStringList alerts;
    std::vector<CallHistoryEvent> sent;
    std::unique_ptr<CallHistoryViewWidget> widget;
};

} // namespace

// Both tabs hold a NO ANSWER call with the same number, 380445556677, so the colour difference
// comes from the tab and not from the data.
TEST(CallHistoryPage, TwoTabsOfRows)
{
    Page p;
    p.widget->render(CallHistoryLoadingState {});
    EXPECT_EQ(p.widget->currentView(), p.widget->loadingView());

    p.widget->render(p.loaded(
        { myCall("214", "380445556677", "out", "NO ANSWER", "", 65), myCall("214", "380671234567", "out", "ANSWERED") },
        { missedCall("380445556677", "NO ANSWER", "Main line") }));
    EXPECT_EQ(p.widget->currentView(), p.widget->tabsView());
    ASSERT_EQ(p.widget->tabBar()->count(), 2);
    EXPECT_EQ(p.widget->tabBar()->tabText(0), QStringLiteral("My calls"));
    EXPECT_EQ(p.widget->tabBar()->tabText(1), QStringLiteral("Missed calls"));
    ASSERT_NE(p.widget->list(CallsListType::my), nullptr);
    EXPECT_EQ(p.widget->list(CallsListType::my)->builtCount(), 2);

    const QList<QLabel *> titles = p.labels(CallsListType::my, "rowTitle");
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0]->text(), QStringLiteral("Olivia Brooks"));
    // The unsuccessful call is red on the my-calls tab, black on the missed-calls tab.
    EXPECT_TRUE(titles[0]->styleSheet().contains(QColor::fromRgba(AppColors::cancelRedText).name(QColor::HexArgb)));
    EXPECT_FALSE(titles[1]->styleSheet().contains(QColor::fromRgba(AppColors::cancelRedText).name(QColor::HexArgb)));
    const QList<QLabel *> missedTitles = p.labels(CallsListType::missed, "rowTitle");
    ASSERT_EQ(missedTitles.size(), 1);
    EXPECT_FALSE(
        missedTitles[0]->styleSheet().contains(QColor::fromRgba(AppColors::cancelRedText).name(QColor::HexArgb)));
    // One number line for two rows: the first title is a name, the second is already the number
    // itself.
    EXPECT_EQ(p.labels(CallsListType::my, "rowNumber").size(), 1);
    EXPECT_EQ(p.labels(CallsListType::missed, "rowDetail").value(0)->text(), QStringLiteral("Main line"));

    // The selected tab stays when a fresher list arrives.
    p.widget->tabBar()->setCurrentIndex(1);
    // A list of one row replaces the list of two while the second tab is selected, so the tab
    // index and the rebuilt list are both put to the test.
    p.widget->render(p.loaded({ myCall("214", "380445550009", "out", "ANSWERED") },
        { missedCall("380445556677", "NO ANSWER", "Main line") }));
    EXPECT_EQ(p.widget->tabBar()->currentIndex(), 1);
    p.settle();
    EXPECT_EQ(p.widget->list(CallsListType::my)->builtCount(), 1);
}

// A tab without calls holds an EmptyPage in place of a list, and list() then returns null for the
// my-calls tab, so code that walks the rows must test the pointer first.
TEST(CallHistoryPage, EmptyListsShowTheirOwnText)
{
    Page p;
    p.widget->render(p.loaded({}, {}));
    const auto *myEmpty = p.widget->tabPage(CallsListType::my)->findChild<EmptyPage *>();
    const auto *missedEmpty = p.widget->tabPage(CallsListType::missed)->findChild<EmptyPage *>();
    ASSERT_TRUE(myEmpty && missedEmpty);
    EXPECT_EQ(myEmpty->shownText(), QStringLiteral("This call list is empty. Make or receive first call."));
    EXPECT_EQ(missedEmpty->shownText(),
        QStringLiteral("There is no missed calls that require your attention. You\u2019re working great."));
    EXPECT_EQ(p.widget->list(CallsListType::my), nullptr);
}

// Walks one failure, its redraw and a second failure, and counts alerts along the way: 1, still 1,
// then 2.
TEST(CallHistoryPage, EachFailureAlertsOnceAndReloads)
{
    Page p;
    p.widget->render(CallHistoryLoadingState {});
    p.widget->render(CallHistoryErrorState { QStringLiteral("Timeout") });
    p.settle();
    EXPECT_EQ(p.widget->currentView(), p.widget->errorHolder());
    EXPECT_EQ(p.alerts, QStringList { QStringLiteral("Timeout") });
    auto *error = p.widget->errorHolder()->findChild<ErrorPage *>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->shownText(), QString::fromLatin1(ErrorPage::kMessage));

    // A redraw of the same state (a resize) shows no second alert.
    p.widget->render(CallHistoryErrorState { QStringLiteral("Timeout") });
    p.widget->resize(320, 700);
    p.settle();
    EXPECT_EQ(p.alerts.size(), 1);

    // The reload button asks for a load; the next failure alerts again.
    error->reloadButton()->click();
    ASSERT_EQ(p.sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<CallHistoryLoadEvent>(p.sent[0]));
    // The loading state in between makes the equal Timeout a new failure; without it the second
    // error would count as a redraw.
    p.widget->render(CallHistoryLoadingState {});
    p.widget->render(CallHistoryErrorState { QStringLiteral("Timeout") });
    p.settle();
    EXPECT_EQ(p.alerts.size(), 2);
}

// Opening the second row closes the first, and a click on the open row closes it, which leaves
// openIndex() empty.
TEST(CallHistoryPage, OneRowOpenAtATime)
{
    Page p;
    p.widget->render(p.loaded(
        { myCall("214", "380445556677", "out", "ANSWERED"), myCall("214", "380671234567", "out", "ANSWERED") }, {}));
    SliverExpandableList *list = p.widget->list(CallsListType::my);
    ASSERT_NE(list, nullptr);
    // The cast gives null when a row is not an expandable tile, and the assertion below stops the
    // test before such a row is used.
    auto tile = [&](int i) { return qobject_cast<SliverExpandableTile *>(list->row(i)); };
    ASSERT_TRUE(tile(0) && tile(1));
    QTest::mouseClick(tile(0)->header(), Qt::LeftButton);
    EXPECT_EQ(list->openIndex(), 0);
    QTest::mouseClick(tile(1)->header(), Qt::LeftButton);
    EXPECT_EQ(list->openIndex(), 1);
    EXPECT_FALSE(tile(0)->isExpanded());
    EXPECT_TRUE(tile(1)->isExpanded());
    QTest::mouseClick(tile(1)->header(), Qt::LeftButton);
    EXPECT_EQ(list->openIndex(), std::nullopt);
    // The open row's menu is the new-contact set for a call without a contact.
    const auto *menu = qobject_cast<MenuTile *>(tile(0)->body());
    // The menu can be read although its row is closed again by now.
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->items().value(0).kind, MenuTileItem::Kind::createContact);
}

// A recorded call reads number|client id. The button reduces +38 (044) 555-66-77 to 380445556677
// and keeps the SIP address whole; the missed call here brings no client id, so its part after the
// bar is empty.
TEST(CallHistoryPage, CallBackFromARowDialsItsNumber)
{
    Page p;
    MyCall withClient = myCall("214", "+38 (044) 555-66-77", "out", "ANSWERED", "Olivia Brooks");
    withClient.clientId = QStringLiteral("9101");
    MissedCall sip = missedCall("sip:colleague_2001@telvana.local", "NO ANSWER", "Main line");
    p.widget->render(p.loaded({ withClient }, { sip }));
    auto *myButton = p.widget->tabPage(CallsListType::my)->findChild<TileCallButton *>();
    auto *missedButton = p.widget->tabPage(CallsListType::missed)->findChild<TileCallButton *>();
    ASSERT_TRUE(myButton && missedButton);
    myButton->click();
    missedButton->click();
    EXPECT_EQ(p.calls.called,
        (QStringList { QStringLiteral("380445556677|9101"), QStringLiteral("sip:colleague_2001@telvana.local|") }));
    // With five live calls a row dials nothing.
    p.calls.live = 5;
    myButton->click();
    EXPECT_EQ(p.calls.called.size(), 2);
    // Without the reset the last part of this test could not dial either.
    p.calls.live = 0;

    // An internal call we placed calls back the colleague we called, not us.
    MyCall placed = myCall("1001", "2001", "internal", "ANSWERED", "", 48);
    placed.employeeSide = InternalCallSide::placed;
    p.widget->render(p.loaded({ placed }, {}));
    p.settle();
    // The new list has rows of its own, so the button is looked up again and the earlier pointer
    // is not used after this.
    auto *placedButton = p.widget->tabPage(CallsListType::my)->findChild<TileCallButton *>();
    ASSERT_TRUE(placedButton);
    placedButton->click();
    // value(2) is the third call recorded, and an empty string if the click placed none, so a
    // failure shows as a mismatch.
    EXPECT_EQ(p.calls.called.value(2), QStringLiteral("2001|"));
}
