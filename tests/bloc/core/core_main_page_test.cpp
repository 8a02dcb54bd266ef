/*
 * Drives the dialer pad, the call bars, the main page, the modal hosts and the notification
 * banners as real widgets and checks what they show and what they ask for. State goes in through
 * render calls, key presses and clicks; requests come out through a links struct of callbacks,
 * which the fixtures fill with lambdas that append to their own lists. The tests play the part of
 * the blocs themselves: after a widget has sent an event, they change the state by hand and render
 * it again. Where work is posted rather than done at once, a test turns the event loop before it
 * reads the result.
 */
#include "bloc/core/core_call_bars_view.h"
#include "bloc/core/core_notifications_view.h"
#include "bloc/core/core_page.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/dialer/dialer_view.h"
#include "call_fixtures.h"
#include "services/helpers/transformer_helper.h"
#include "support/await.h"
#include "ui/notifications/snack_bar_host.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace telvana
{
namespace
{

using test::makeCall;
using test::voipWith;
using S = ExtendedCallStatuses;
using T = ExtendedCallTypes;

QString eventName(const VoIPEvent &event)
{
    return std::visit([](const auto &e) { return QString::fromLatin1(typeid(e).name()); }, event);
}

// Holds a pad and the bloc behind it, with the pad's outgoing requests kept in lists. The lambdas
// capture this, so a fixture must stay where it was built and must not be copied or moved.
struct DialerFixture {
    std::unique_ptr<DialerBloc> bloc = createBloc<DialerBloc>();
    QStringList tones;
    QStringList calls;
    QStringList sms;
    // Read through the liveCalls link when the pad asks for it, so a test can change the count
    // between two presses on the same view.
    int live = 0;
    std::unique_ptr<DialerView> view;

    DialerFixture()
    {
        DialerLinks links;
        links.liveCalls = [this] { return live; };
        links.sendTone = [this](const QString &tone) { tones << tone; };
        links.call = [this](const QString &number) { calls << number; };
        links.openSms = [this](const QString &phone) { sms << phone; };
        view = std::make_unique<DialerView>(*bloc, links);
    }
    ~DialerFixture()
    {
        // The view was built on *bloc and goes first, while the bloc still exists. The close is
        // then awaited, so it has finished before the bloc member is destroyed.
        view.reset();
        test::waitOrThrow(bloc->close());
    }
};

TEST(DialerView, KeysTypeSendTonesAndShareTheNumber)
{
    DialerFixture f;
    f.view->pressKey(DialerKey::five, true); // a long press on 5 acts as a tap
    f.view->pressKey(DialerKey::zero, true); // on 0 it types "+" only
    f.view->pressKey(DialerKey::asterisk);
    EXPECT_EQ(f.view->numberField()->text(), "5+*");
    // Three keys but two tones: the long press on zero adds "+" to the text and sends nothing,
    // while the long press on five sends its tone like a tap.
    EXPECT_EQ(f.tones, (QStringList { "5", "*" }));
    EXPECT_EQ(f.bloc->state().number, "5+*");
    f.view->pressKey(DialerKey::remove);
    EXPECT_EQ(f.view->numberField()->text(), "5+");
    f.view->numberField()->clear();
    f.view->pressKey(DialerKey::remove); // nothing on an empty field
    EXPECT_EQ(f.view->numberField()->text(), "");
}

// Shown (the dial-pad tab, the call screen's sheet), the pad's field has the
// keyboard: digits typed at once land in it.
TEST(DialerView, TheNumberFieldTakesTheKeyboardWhenThePadShows)
{
    DialerFixture f;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *elsewhere = new QLineEdit(&window);
    layout->addWidget(elsewhere);
    f.view->hide();
    f.view->setParent(&window);
    layout->addWidget(f.view.get());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus is put on another field first, so finding it in the number field later proves that
    // showing the pad moved it there.
    elsewhere->setFocus();
    ASSERT_TRUE(elsewhere->hasFocus());
    f.view->show();
    EXPECT_TRUE(f.view->numberField()->hasFocus());
    // The keys go to whichever widget has the focus, not to the number field by name, so the text
    // ends up in the pad only if the focus really moved.
    QTest::keyClicks(QApplication::focusWidget(), "123");
    EXPECT_EQ(f.view->numberField()->text(), "123");
    // The fixture's unique_ptr owns the view, but the window is destroyed before the fixture and
    // deletes its children. Without taking the view out of the window here, it would be deleted
    // twice.
    f.view->setParent(nullptr);
}

// Two views share one bloc. A view built later takes its text from the bloc's current number,
// which is how the number moves from one pad to another.
TEST(DialerView, StartsFromTheSharedNumberAndPastedTextIsCleaned)
{
    DialerFixture first;
    first.bloc->add(PhoneNumberChangedDialerEvent { "101" });
    // Built with empty links, as this test needs no calls, tones or messages. It is declared after
    // the fixture, so it is gone before the fixture closes the bloc.
    DialerView second(*first.bloc, {});
    EXPECT_EQ(second.numberField()->text(), "101");
    QLineEdit *field = second.numberField();
    field->clear();
    field->setFocus();
    // The characters arrive one by one, so the filter runs on each edit: the blank and both
    // brackets are dropped as they come and "+38044" is left.
    QTest::keyClicks(field, "+38 (044)");
    EXPECT_EQ(field->text(), "+38044");
}

// The limit is five live calls: with five the press is refused, with four it goes through and
// makes the fifth.
TEST(DialerView, CallKeyCallsClearsAndRespectsTheLimit)
{
    DialerFixture f;
    f.view->pressKey(DialerKey::call); // empty: a hint, no call
    EXPECT_TRUE(f.calls.isEmpty());
    f.view->numberField()->setText("101");
    f.live = 5;
    f.view->pressKey(DialerKey::call);
    EXPECT_TRUE(f.calls.isEmpty());
    // A refused call leaves the number in place, so the user can press again once a call has
    // ended.
    EXPECT_EQ(f.view->numberField()->text(), "101");
    f.live = 4;
    f.view->pressKey(DialerKey::call);
    EXPECT_EQ(f.calls, QStringList { "101" });
    // An accepted call clears both the field and the shared number in the bloc; if only the field
    // were cleared, a view opened later would start with the old number.
    EXPECT_EQ(f.view->numberField()->text(), "");
    EXPECT_EQ(f.bloc->state().number, "");
}

// The same twelve digits are tried without and with the leading plus, and only the second form
// counts as full. Unlike the call key, the message key keeps the number in the field after it
// succeeds.
TEST(DialerView, SmsKeyOpensOnlyForAFullNumber)
{
    DialerFixture f;
    f.view->numberField()->setText("380441234567");
    f.view->pressKey(DialerKey::sms);
    EXPECT_TRUE(f.sms.isEmpty());
    f.view->numberField()->setText("+380441234567");
    f.view->pressKey(DialerKey::sms);
    EXPECT_EQ(f.sms, QStringList { "+380441234567" });
    EXPECT_EQ(f.view->numberField()->text(), "+380441234567");
}

TEST(DialerView, AWindowLowerThanThePadScrollsToTheCallKey)
{
    DialerFixture f;
    // Lower than five rows of the smallest keys.
    f.view->resize(600, 180);
    f.view->show();
    QApplication::processEvents();
    auto *scroll = f.view->findChild<QScrollArea *>();
    auto *callKey = f.view->findChild<QWidget *>(QStringLiteral("dialerCall"));
    ASSERT_TRUE(scroll && callKey);
    // Maps the key into the viewport's coordinates and asks for its whole rectangle, so a key cut
    // off at the edge counts as not shown.
    const auto keyShown = [&] {
        const QRect key(callKey->mapTo(scroll->viewport(), QPoint(0, 0)), callKey->size());
        return scroll->viewport()->rect().contains(key);
    };
    EXPECT_FALSE(keyShown());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(keyShown());
    // At this height all rows fit, so the scroll bar has to go away again, not just reach its end.
    f.view->resize(600, 2000);
    QApplication::processEvents();
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

// The keys follow the space the pad has, so its call key shows whole at every
// window from 320x500 to 600x900 (under two call bars, the page's header and
// its tab bar), also after the window was resized while the pad showed.
TEST(DialerView, TheCallKeyShowsWholeAtEveryWindowSizeAndAfterResizing)
{
    DialerFixture f;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *above = new QWidget(&window); // the page header and two call bars
    // 56 + 2 * 60 is 176 pixels above the pad, and the bar below takes 56 more. In a window 500
    // high the pad is left with 268 pixels, and in one 900 high with 668.
    above->setFixedHeight(56 + 2 * 60);
    column->addWidget(above);
    f.view->setParent(&window);
    column->addWidget(f.view.get());
    auto *below = new QWidget(&window); // the tab bar
    below->setFixedHeight(56);
    column->addWidget(below);
    window.show();
    auto *callKey = f.view->findChild<QWidget *>(QStringLiteral("dialerCall"));
    auto *digit = f.view->findChild<QWidget *>(QStringLiteral("dialerKey_1"));
    ASSERT_TRUE(callKey && digit);
    // The order goes up and down on purpose: the pad has to shrink its keys after growing them,
    // and the first size comes back at the end, after larger ones.
    const QList<QSize> sizes
        = { { 320, 500 }, { 600, 900 }, { 400, 710 }, { 600, 500 }, { 320, 900 }, { 600, 710 }, { 320, 500 } };
    // Width of the call key at the size before. It is compared at 600x900 only, which follows
    // 320x500 in the list, so the growth check sets the largest window against the smallest.
    int previousSide = 0;
    for (const QSize &size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window.resize(size);
        // A resize posts layout work, which can post more in turn. Several turns of the event loop
        // let the geometry settle before it is measured.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        ASSERT_EQ(window.size(), size);
        const QRect key(callKey->mapTo(&window, QPoint(0, 0)), callKey->size());
        // The allowed area stops 56 pixels above the window's bottom edge, so a key that slid
        // under the tab bar fails although it is still inside the window.
        EXPECT_TRUE(QRect(0, 0, size.width(), size.height() - 56).contains(key)) << key.y() << "+" << key.height();
        // The call key follows the same size as the digits, and the next check keeps that size at
        // 36 pixels or more even in the smallest window.
        EXPECT_EQ(callKey->size(), digit->size());
        EXPECT_GE(callKey->width(), 36);
        // A larger window never gets smaller keys.
        if (size == QSize(600, 900))
            EXPECT_GT(callKey->width(), previousSide);
        previousSide = callKey->width();
    }
    // Hands the view back to the fixture before the window deletes its remaining children.
    f.view->setParent(nullptr);
}

// Holds the call bars with their events and opened numbers recorded. The links that are not set
// here stay empty, so a test that needs another one, such as the attended transfer, builds its own
// links and view.
struct BarsFixture {
    QList<VoIPEvent> sent;
    QStringList opened;
    bool canPop = false;
    std::unique_ptr<CoreWaitingCallListCallBarView> view;

    BarsFixture(bool showActive = true)
    {
        CallBarLinks links;
        links.send = [this](const VoIPEvent &event) { sent << event; };
        links.openCallScreen = [this](const QString &number) { opened << number; };
        links.navigatorCanPop = [this] { return canPop; };
        view = std::make_unique<CoreWaitingCallListCallBarView>(links, showActive);
        view->resize(400, 300);
    }
};

// One click gives two events and one request to open the call screen, all made before click()
// returns, as no event loop turn follows it.
TEST(CoreCallBars, RingingBarAcceptsAndOpensTheCallScreen)
{
    BarsFixture f;
    // The second argument lists the ids of calls that still ring or dial, and the third names the
    // active call. Here nothing is active yet.
    f.view->render(voipWith({ makeCall("a", S::init, T::incoming) }, { "a" }));
    // The fixture's view is not shown, so isVisible() would be false for every bar. isHidden()
    // tells whether the bar itself was hidden, which is what render decides.
    ASSERT_FALSE(f.view->ringingBar()->isHidden());
    EXPECT_TRUE(f.view->activeBar()->isHidden());
    auto *accept = f.view->ringingBar()->findChild<QAbstractButton *>("ringingAccept");
    ASSERT_NE(accept, nullptr);
    accept->click();
    // The order counts: the call is made the active one first and accepted after that.
    ASSERT_EQ(f.sent.size(), 2);
    EXPECT_TRUE(std::holds_alternative<ChangeActiveControlVoipEvent>(f.sent[0]));
    EXPECT_TRUE(std::holds_alternative<AcceptCallControlVoIPEvent>(f.sent[1]));
    // The call screen is opened with "10a", not with the call's id "a".
    EXPECT_EQ(f.opened, QStringList { "10a" });
}

// An outgoing call that is still connecting uses the same bar as a ringing one, although it is
// already the active call. The accept button is then absent from the bar, not merely hidden.
TEST(CoreCallBars, DiallingBarHasOnlyTheDeclineButton)
{
    BarsFixture f;
    f.view->render(voipWith({ makeCall("a", S::connecting) }, { "a" }, "a"));
    EXPECT_EQ(f.view->ringingBar()->findChild<QAbstractButton *>("ringingAccept"), nullptr);
    auto *decline = f.view->ringingBar()->findChild<QAbstractButton *>("ringingDecline");
    ASSERT_NE(decline, nullptr);
    decline->click();
    ASSERT_EQ(f.sent.size(), 1);
    EXPECT_EQ(std::get<DeclineCallControlVoIPEvent>(f.sent[0]).id, "a");
}

// One held call beside the active one gets a row of its own with a transfer button. From the
// second held call on, that row gives way to a bar that only counts them.
TEST(CoreCallBars, HeldRowAndWaitingBar)
{
    BarsFixture f;
    f.view->render(voipWith({ makeCall("a"), makeCall("b", S::progress, T::outgoing, true) }, {}, "a"));
    EXPECT_FALSE(f.view->activeBar()->isHidden());
    ASSERT_FALSE(f.view->heldRow()->isHidden());
    auto *row = f.view->heldRow()->findChild<CoreCallRowView *>();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->transferEnabled());
    EXPECT_TRUE(row->statusText().startsWith("On hold"));

    // The same view is rendered again, so this also checks that the row shown before is taken away
    // and does not stay beside the new bar.
    f.view->render(voipWith(
        { makeCall("a"), makeCall("b", S::progress, T::outgoing, true), makeCall("c", S::progress, T::outgoing, true) },
        {}, "a"));
    EXPECT_TRUE(f.view->heldRow()->isHidden());
    ASSERT_FALSE(f.view->waitingBar()->isHidden());
    // The count leaves out the active call: of the three calls, "b" and "c" wait.
    EXPECT_TRUE(f.view->shownTexts().join("|").contains("2 calls waiting"));
}

// The held row's "Transfer" names the active call's number as it is shown and
// hands the held call's id to the attended transfer.
TEST(CoreCallBars, HeldRowTransferNamesTheFormattedNumberAndTransfersToTheHeldCall)
{
    QStringList transferredTo;
    CallBarLinks links;
    links.attendedTransfer = [&](const QString &heldId) { transferredTo << heldId; };
    QWidget window;
    auto *view = new CoreWaitingCallListCallBarView(links, true, &window);
    // The window owns the host, and SnackBarHost::of finds it starting from the view inside that
    // window. Without a host there would be no place for the message to appear.
    new SnackBarHost(&window);
    window.resize(400, 600);
    window.show();
    ExtendedCallPtr active = makeCall("a");
    // This number has a formatted form that differs from its digits, which the last check of the
    // test relies on.
    active->number = QStringLiteral("15550100101");
    view->render(voipWith({ active, makeCall("b", S::progress, T::outgoing, true) }, {}, "a"));
    auto *transfer = view->heldRow()->findChild<QAbstractButton *>("callRowTransfer");
    ASSERT_NE(transfer, nullptr);
    transfer->click();
    EXPECT_EQ(transferredTo, QStringList { "b" });
    SnackBarHost *host = SnackBarHost::of(view);
    ASSERT_TRUE(host && host->isShowing());
    EXPECT_EQ(host->current()->message,
        QStringLiteral("Transfer to ") + TransformerHelper::prettyDirectionTransformer(active->number));
    // Guards the comparison above: if the transformer gave the digits back unchanged, that one
    // would pass even with an unformatted number in the message.
    EXPECT_NE(host->current()->message, QStringLiteral("Transfer to 15550100101"));
}

// A tap on a row closes the sheet at once, but the switch waits for a timer. A second tap within
// that time replaces the first, so one event is sent, for the row tapped last.
TEST(CoreCallBars, QuickRowTapsSwitchOnceToTheLast)
{
    BarsFixture f;
    f.view->render(voipWith(
        { makeCall("a"), makeCall("b", S::progress, T::outgoing, true), makeCall("c", S::progress, T::outgoing, true) },
        {}, "a"));
    // Opens the sheet and looks it up among the top-level windows by its name and its three rows.
    // It gives null when none matches, so callers must check the result before using it.
    auto openSheet = [&f]() -> QWidget * {
        f.view->openWaitingSheet();
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "waitingCallsSheet" && w->findChildren<CoreCallRowView *>().size() == 3)
                return w;
        return nullptr;
    };
    QWidget *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The rows follow the order of the calls, so index 1 is "b" and index 2, tapped later, is "c".
    QTest::mouseClick(sheet->findChildren<CoreCallRowView *>().value(1), Qt::LeftButton);
    EXPECT_FALSE(f.view->isSheetOpen());
    EXPECT_TRUE(f.sent.isEmpty());
    QTimer &debounce = f.view->rowTapDebouncer();
    ASSERT_TRUE(debounce.isActive());
    EXPECT_EQ(debounce.interval(), CoreWaitingCallListCallBarView::debounceMs);
    // Flushes pending deferred deletes. A closed sheet still waiting for one has the same name and
    // row count as the next, so openSheet could return the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->findChildren<CoreCallRowView *>().value(2), Qt::LeftButton);
    EXPECT_TRUE(f.sent.isEmpty());
    debounce.setInterval(0); // run the pending tap now instead of waiting
    // The number of turns is bounded, so a tap that never arrives fails the test at the next check
    // and does not hang it.
    for (int i = 0; i < 20 && f.sent.isEmpty(); ++i)
        QCoreApplication::processEvents();
    // Exactly one event for two taps: the pending switch to "b" was dropped in favour of "c".
    ASSERT_EQ(f.sent.size(), 1);
    EXPECT_EQ(std::get<ChangeActiveControlVoipEvent>(f.sent[0]).id, "c");
    f.view->openWaitingSheet();
    ASSERT_TRUE(f.view->isSheetOpen());
    // The last call ends: the sheet closes.
    f.view->render(voipWith({}));
    EXPECT_FALSE(f.view->isSheetOpen());
}

// Holds the main page with its core events, settings and logout requests and sheets recorded, at
// the size of a narrow phone-like window.
struct PageFixture {
    QList<CoreEvent> sent;
    int settings = 0;
    int logouts = 0;
    // Sheets the page wanted to show. The link only records the pointer, so nothing displays or
    // deletes them and the test that receives one has to free it.
    QList<QWidget *> sheets;
    std::unique_ptr<CorePage> page;
    PageFixture()
    {
        CorePageLinks links;
        links.sendCore = [this](const CoreEvent &event) { sent << event; };
        links.openSettings = [this] { ++settings; };
        links.logout = [this] { ++logouts; };
        links.showSheet = [this](QWidget *sheet) { sheets << sheet; };
        // Each tab gets a label with its own index as text, so a test can read from the current
        // page which tab is really in front.
        links.pageFor = [](int index) {
            auto *l = new QLabel(QString::number(index));
            l->setObjectName("tabPage");
            return l;
        };
        page = std::make_unique<CorePage>(links);
        page->resize(360, 640);
    }
};

// The default navigation index is 2, the dial pad. A badge appears only on the tab that has a
// count; the others give an empty text.
TEST(CorePage, StartsOnTheDialPadAndTabsSendNavigation)
{
    PageFixture f;
    CoreState state;
    state.navigationMenuNotifyValues = { { 0, 12 } };
    f.page->render(state);
    EXPECT_EQ(f.page->title(), "Dialer");
    EXPECT_EQ(qobject_cast<QLabel *>(f.page->currentTabPage())->text(), "2");
    EXPECT_EQ(f.page->navigationBar()->badgeText(0), "12");
    EXPECT_EQ(f.page->navigationBar()->badgeText(1), "");
    // The click only asks for the change by sending an event. The page itself stays on its tab
    // until a state with another index is rendered.
    f.page->navigationBar()->tab(2)->click();
    ASSERT_EQ(f.sent.size(), 1);
    EXPECT_EQ(std::get<NavigatePageCoreEvent>(f.sent[0]).index, 2);
    // Index 4 is used and not the clicked 2, so the title and the page can be seen to follow the
    // rendered state.
    state.navigationIndex = 4;
    f.page->render(state);
    EXPECT_EQ(f.page->title(), "Contact book");
    EXPECT_EQ(qobject_cast<QLabel *>(f.page->currentTabPage())->text(), "4");
}

// Every pushed event renders the bar again: its tabs keep their icons (a new
// icon would draw and cache its pixmaps anew), and a tab shown again gets the
// icon it had.
TEST(CorePage, TheTabsKeepTheirIconsWhileOnlyTheBadgesChange)
{
    CoreNavigationBar bar([](int) {});
    bar.render(2, { { 0, 1 } });
    // QIcon::cacheKey() changes when an icon is replaced by a newly built one, so equal keys mean
    // that the very same icon contents are still in use.
    QList<qint64> first;
    for (int i = 0; i < 5; ++i)
        first << bar.tab(i)->icon().cacheKey();
    for (int count = 2; count < 5; ++count) {
        bar.render(2, { { 0, count } });
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(bar.tab(i)->icon().cacheKey(), first[i]) << i;
    }
    EXPECT_EQ(bar.badgeText(0), "4");
    bar.render(4, {});
    // Moving the selection from tab 2 to tab 4 changes the icon of both: one loses its active look
    // and the other gains it.
    EXPECT_NE(bar.tab(2)->icon().cacheKey(), first[2]);
    EXPECT_NE(bar.tab(4)->icon().cacheKey(), first[4]);
    // Back on tab 2, all five keys equal the first ones, so both looks of a tab are kept and
    // reused, not only the one shown at the moment.
    bar.render(2, {});
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar.tab(i)->icon().cacheKey(), first[i]) << i;
}

// The drawer is an opaque panel over the dimmed page, closed by a press on the
// dimmed page beside it and by Escape.
TEST(CorePage, DrawerIsOpaqueAndClosesByAPressOutsideOrEscape)
{
    PageFixture f;
    // A page whose style sheet would otherwise show through.
    f.page->setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
    f.page->render(CoreState {});
    f.page->show();
    f.page->openDrawer();
    ASSERT_TRUE(f.page->isDrawerOpen());
    const QImage shot = f.page->grab().toImage();
    const QRect drawer = f.page->drawer()->geometry();
    // The sampled pixel lies 4 pixels above the drawer's bottom edge, in the middle of its width.
    // If the page's transparent style reached the drawer, the dimmed page would show there instead
    // of white.
    EXPECT_EQ(QColor(shot.pixel(drawer.center().x(), drawer.bottom() - 4)), QColor(Qt::white));

    auto *scrim = f.page->findChild<QWidget *>("drawerScrim");
    ASSERT_NE(scrim, nullptr);
    // On the page of 360x640 this is the point (350, 320), close to the right edge and beside the
    // drawer. The default click position, the scrim's centre, would not make that clear.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(f.page->width() - 10, f.page->height() / 2));
    EXPECT_FALSE(f.page->isDrawerOpen());

    f.page->openDrawer();
    QTest::keyClick(f.page->drawer(), Qt::Key_Escape);
    EXPECT_FALSE(f.page->isDrawerOpen());
}

// The list of custom statuses has three forms here: unset means not loaded yet, empty means that
// there are none, and filled means that the user has to pick one.
TEST(CorePage, DrawerDndRowsWaitForTheStatusesThenUseThePicker)
{
    PageFixture f;
    CoreState state;
    f.page->render(state);
    f.page->openDrawer();
    auto *dnd = f.page->drawer()->findChild<QToolButton *>("drawerStatus3");
    ASSERT_NE(dnd, nullptr);
    EXPECT_FALSE(dnd->isEnabled());
    EXPECT_NE(f.page->drawer()->findChild<QWidget *>("drawerProgress"), nullptr);
    // Called directly, past the disabled button, so the page itself also has to refuse the tap
    // while the statuses are unknown.
    f.page->tapStatus(DndStatus());
    EXPECT_TRUE(f.sent.isEmpty());

    // Known and empty: the row sets its own status.
    state.customStatuses = QList<CustomStatus> {};
    f.page->render(state);
    f.page->tapStatus(Dnd1hStatus());
    ASSERT_EQ(f.sent.size(), 1);
    EXPECT_EQ(std::get<UserSetAppStatusCoreEvent>(f.sent[0]).status, AppStatus(Dnd1hStatus()));
    EXPECT_FALSE(f.page->isDrawerOpen());

    // With statuses: the picker, whose rows carry the tapped row's timer.
    state.customStatuses = QList<CustomStatus> { CustomStatus(std::nullopt, 9, "Lunch") };
    f.page->render(state);
    f.page->tapStatus(Dnd1dStatus());
    ASSERT_EQ(f.sheets.size(), 1);
    auto *picker = qobject_cast<CoreCustomStatusesModal *>(f.sheets[0]);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->rowCount(), 1);
    EXPECT_FALSE(picker->hasSearch());
    picker->findChild<QToolButton *>("customStatusRow")->click();
    ASSERT_EQ(f.sent.size(), 2);
    const AppStatus chosen = std::get<UserSetAppStatusCoreEvent>(f.sent[1]).status;
    // The chosen status joins two sources: id 9 comes from the row in the picker, and the one-day
    // timer from the drawer row that was tapped, as the listed status had no timer.
    EXPECT_EQ(chosen.id, 9);
    EXPECT_EQ(chosen.dndTimerValue, DndTimerValue::oneDay);
    // The fixture only stored the pointer, so the test frees the picker, after the last use of it.
    delete picker;

    f.page->tapSettings();
    f.page->tapLogout();
    EXPECT_EQ(f.settings, 1);
    EXPECT_EQ(f.logouts, 1);
}

// Stands in for whatever shows dialogs and sheets. Widgets handed over are kept until the fixture
// ends, also after a request to close them, so tests can still look inside them and compare
// pointers.
struct ModalFixture {
    QList<CoreEvent> core;
    QList<VoIPEvent> voip;
    QList<QWidget *> dialogs;
    QList<QWidget *> sheets;
    QList<QWidget *> closed;
    int closes = 0;
    std::unique_ptr<CoreModalHosts> hosts;
    ModalFixture()
    {
        CoreModalLinks links;
        links.sendCore = [this](const CoreEvent &e) { core << e; };
        links.sendVoIP = [this](const VoIPEvent &e) { voip << e; };
        links.showDialog = [this](QWidget *d, bool) { dialogs << d; };
        links.showSheet = [this](QWidget *s, bool) { sheets << s; };
        links.closeRoute = [this](QWidget *route) { closed << route; };
        links.closeApplication = [this] { ++closes; };
        hosts = std::make_unique<CoreModalHosts>(links);
    }
    // The closed list repeats pointers that the other lists already hold, so deleting its entries
    // as well would free them twice.
    ~ModalFixture()
    {
        qDeleteAll(dialogs);
        qDeleteAll(sheets);
    }
};

// A plain online state is rendered first, so that going offline is a change from it. The dialog
// has to open once per outage, not once per render.
TEST(CoreModals, LostConnectionOpensOnceAndClosesWhenOnline)
{
    ModalFixture f;
    CoreState state;
    f.hosts->renderCore(state);
    state.isInternetAvailable = false;
    f.hosts->renderCore(state);
    // An unrelated field changes while the connection is still down; this render must not open a
    // second dialog.
    state.username = "other change";
    f.hosts->renderCore(state);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.dialogs.size(), 1);
    EXPECT_TRUE(f.hosts->lostConnectionOpen());
    state.isInternetAvailable = true;
    state.closeWindows = true; // a close request made while offline is withdrawn
    f.hosts->renderCore(state);
    QCoreApplication::processEvents();
    // Each closes by name, the close dialog and the lost-connection dialog,
    // whatever was opened over them meanwhile.
    ASSERT_EQ(f.dialogs.size(), 2);
    // The last render opened the close dialog as the second one. It is closed first and the
    // lost-connection dialog after it.
    EXPECT_EQ(f.closed, (QList<QWidget *> { f.dialogs[1], f.dialogs[0] }));
    ASSERT_FALSE(f.core.isEmpty());
    EXPECT_TRUE(std::holds_alternative<CancelCloseAppEvent>(f.core.back()));
}

// A minor version opens no sheet. A critical one opens a sheet that can be put off, and a blocking
// one opens a sheet without that choice.
TEST(CoreModals, UpdateSheetForCriticalAndBlock)
{
    ModalFixture f;
    CoreState state;
    f.hosts->renderCore(state);
    state.newVersionSeverity = NewVersionSeverity::minor;
    // The check time moves on with each severity, 1000, 2000 and then 3000 seconds, so each render
    // looks like the result of a new version check.
    state.lastCheckVersionTime = QDateTime::fromSecsSinceEpoch(1000);
    f.hosts->renderCore(state);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.sheets.isEmpty());
    state.newVersionSeverity = NewVersionSeverity::critical;
    state.lastCheckVersionTime = QDateTime::fromSecsSinceEpoch(2000);
    f.hosts->renderCore(state);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.sheets.size(), 1);
    EXPECT_NE(f.sheets[0]->findChild<QLabel *>("updateLater"), nullptr);
    state.newVersionSeverity = NewVersionSeverity::block;
    state.lastCheckVersionTime = QDateTime::fromSecsSinceEpoch(3000);
    f.hosts->renderCore(state);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.sheets.size(), 2);
    EXPECT_EQ(f.sheets[1]->findChild<QLabel *>("updateLater"), nullptr);
    EXPECT_EQ(f.sheets[1]->findChild<QLabel *>("updateTitle")->text(), "Update required!");
}

// Closing takes three steps: the user confirms, the calls are told to end, and the application
// closes once both the confirmation and an empty list of calls have been rendered.
TEST(CoreModals, CloseSequenceWaitsForTheLastCall)
{
    ModalFixture f;
    CoreState state;
    f.hosts->renderCore(state);
    f.hosts->renderVoIP(voipWith({ makeCall("a"), makeCall("b") }, {}, "a"));
    state.closeWindows = true;
    f.hosts->renderCore(state);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.dialogs.size(), 1);
    // The answer goes two ways: the engine is asked to end all calls, and the core is told that
    // closing is confirmed.
    f.dialogs[0]->findChild<QAbstractButton *>("closeAppYes")->click();
    ASSERT_EQ(f.voip.size(), 1);
    EXPECT_TRUE(std::holds_alternative<EndAllCallsVoIPEvent>(f.voip[0]));
    EXPECT_TRUE(std::holds_alternative<ConfirmCloseAppEvent>(f.core.back()));
    state.confirmedCloseWindows = true;
    f.hosts->renderCore(state);
    QCoreApplication::processEvents();
    // The confirmation is in, but the last rendered VoIP state still has two calls, so closing has
    // to wait.
    EXPECT_EQ(f.closes, 0);
    EXPECT_EQ(f.dialogs.size(), 1); // not opened a second time
    // The empty call list is what releases the close, and it happens inside this render, without a
    // turn of the event loop.
    f.hosts->renderVoIP(voipWith({}));
    EXPECT_EQ(f.closes, 1);
}

} // namespace
} // namespace telvana

namespace telvana
{
namespace
{

// One banner shows at a time, although the causes add up: nothing is reset between the steps, so
// the transport is still down when the version banner takes over.
TEST(CoreNotifications, LaterBannersCoverEarlierOnes)
{
    CoreNotificationsView view({});
    CoreState core;
    VoIPState voip;
    voip.kamailioTransportStatus = KamailioTransportStatus::connected;
    view.render(core, voip);
    EXPECT_TRUE(view.pbxBanner()->isHidden());
    EXPECT_TRUE(view.versionBanner()->isHidden());
    EXPECT_TRUE(view.mediaBanner()->isHidden());

    voip.kamailioTransportStatus = KamailioTransportStatus::disconnected; // internet up, PBX down
    view.render(core, voip);
    EXPECT_FALSE(view.pbxBanner()->isHidden());

    core.newVersionSeverity = NewVersionSeverity::minor;
    view.render(core, voip);
    EXPECT_TRUE(view.pbxBanner()->isHidden());
    EXPECT_FALSE(view.versionBanner()->isHidden());

    // All three causes now hold together, and the media banner wins over the version banner, which
    // had already covered the PBX one.
    core.mediaDeviceAccessError = true;
    view.render(core, voip);
    EXPECT_TRUE(view.versionBanner()->isHidden());
    EXPECT_FALSE(view.mediaBanner()->isHidden());
}

} // namespace
} // namespace telvana

namespace telvana
{
namespace
{

// A refused transfer's alert from the engine shows on the main page, but not
// a second time while the call screen (which shows it itself) is in front.
TEST(CoreNotifications, EngineAlertsShowUnlessTheCallScreenIsInFront)
{
    bool callScreen = false;
    CoreModalLinks links;
    // Captured by reference and asked when an alert arrives, so changing callScreen between two
    // events is enough to switch the behaviour.
    links.callScreenShown = [&] { return callScreen; };
    QWidget window;
    auto *view = new CoreNotificationsView(links, &window);
    new SnackBarHost(&window);
    window.resize(400, 600);
    window.show();
    SnackBarHost *host = SnackBarHost::of(view);
    ASSERT_NE(host, nullptr);
    const QString text = QStringLiteral("The call could not be transferred, it stays with you");

    // With the call screen in front the alert is dropped by this view; the same event sent again
    // with the screen gone does show.
    callScreen = true;
    view->present(VoIPPresentationEvent { VoIPPresentationAlert { text } });
    EXPECT_FALSE(host->isShowing());

    callScreen = false;
    view->present(VoIPPresentationEvent { VoIPPresentationAlert { text } });
    ASSERT_TRUE(host->isShowing());
    EXPECT_EQ(host->current()->message, text);
}

} // namespace
} // namespace telvana
