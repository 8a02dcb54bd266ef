// The SMS chat screen on its own with a phone number: the sender sheet and the
// segment limit of the input.
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "bloc/sms_messenger_dialog_chat/sms_number_bottom_widget.h"
#include "chat/chat_view.h"
#include "chat/message_list.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"
#include "ui/widgets/error_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Builds the state before a conversation exists: a current user, a client and `count` senders, but
// no dialog. Sender i gets the number 38044111000 followed by i, so entry 2 is 380441110002. Keep
// count at ten or below, since i = 10 would add a thirteenth digit.
SMSMessengerDialogChatLoadedState withSenders(int count)
{
    SMSMessengerDialogChatLoadedState state;
    state.currentUser
        = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("vr-1"), QStringLiteral("Manager") });
    state.clientUser = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("id"), QString() });
    for (int i = 0; i < count; ++i)
        state.numbers.append({ QStringLiteral("38044111000%1").arg(i), QStringLiteral("telnyx") });
    return state;
}

// Adds a dialog to the state with one sender. The dialog's number, 380441110000, is the one
// withSenders() gives to entry 0, so the dialog belongs to a listed sender. The dialog id is set
// both on the dialog and on the state, and the two have to agree.
SMSMessengerDialogChatLoadedState withDialog(bool loadingMore)
{
    SMSMessengerDialogChatLoadedState state = withSenders(1);
    MessengerDialogChat dialog;
    dialog.dialogId = QStringLiteral("sms-7");
    dialog.smsNumber = QStringLiteral("380441110000");
    state.dialog = dialog;
    state.dialogId = dialog.dialogId;
    state.isLoadingMore = loadingMore;
    return state;
}

} // namespace

// Each row of the table renders one state into a new view, so no row can inherit a button or band
// from the one before. The close button needs both a dialog and a close handler, while the band
// follows the loading flag.
TEST(SMSMessengerDialogChatView, CloseButtonAndPagingBandFollowTheState)
{
    struct Case {
        const char *name;
        bool dialog;
        bool closable; // the opener can end the conversation
        bool loadingMore;
        bool closeShown;
        bool bandShown;
    };
    const Case cases[] = {
        { "dialog, closable", true, true, false, true, false },
        { "dialog, closable, loading older", true, true, true, true, true },
        { "dialog, no close handler", true, false, false, false, false },
        { "no dialog yet", false, true, false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SMSMessengerDialogChatView view(QStringLiteral("+380501234567"), [](SMSMessengerDialogChatEvent) {});
        // The handler is set before the first render, so the view already knows whether the
        // conversation can be ended when it builds its controls.
        if (c.closable)
            view.setOnCloseDialog([](const QString &) {});
        view.render(c.dialog ? withDialog(c.loadingMore) : withSenders(1));
        EXPECT_EQ(view.closeDialogButton() != nullptr, c.closeShown);
        // A band that was never made and a band that is hidden both count as not shown. isHidden()
        // is used because the view itself is never shown here, and isVisible() is false for the
        // children of an unshown window.
        EXPECT_EQ(view.loadingMoreBand() && !view.loadingMoreBand()->isHidden(), c.bandShown);
        EXPECT_NE(view.chatView(), nullptr);
    }
}

// Presses the close button twice in a real navigator, answering "no" the first time and "yes" the
// second. The question opens as a dialog route above the page, and the answer has to bring the
// page back in both rounds.
TEST(SMSMessengerDialogChatView, EndingTheConversationAsksAndOnlyYesEndsIt)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *navigator = new Navigator(&host);
    layout->addWidget(navigator);
    host.resize(400, 700);
    auto *view = new SMSMessengerDialogChatView(QStringLiteral("+380501234567"), [](SMSMessengerDialogChatEvent) {});
    QStringList closed;
    view->setOnCloseDialog([&](const QString &dialogId) { closed << dialogId; });
    navigator->push(view, QStringLiteral("SMSMessengerDialogChatView"));
    host.show();
    view->render(withDialog(false));
    // "no" comes first on purpose: the second round then also proves that a declined question
    // leaves the close button in place and working.
    for (const char *answer : { "no", "yes" }) {
        SCOPED_TRACE(answer);
        ASSERT_NE(view->closeDialogButton(), nullptr);
        qobject_cast<QAbstractButton *>(view->closeDialogButton())->click();
        ASSERT_EQ(navigator->currentRouteKind(), Navigator::RouteKind::Dialog);
        QAbstractButton *button = nullptr;
        // The answer buttons are found by object name, which equals the answer text. A dialog from
        // the earlier round may still be in the widget tree, so only a visible button is taken.
        for (auto *candidate : navigator->findChildren<QAbstractButton *>(QString::fromLatin1(answer)))
            if (candidate->isVisible())
                button = candidate;
        ASSERT_NE(button, nullptr);
        button->click();
        QApplication::processEvents();
        EXPECT_EQ(navigator->currentRouteKind(), Navigator::RouteKind::Page);
    }
    // One entry for two rounds: had "no" also ended the conversation, the id would be in the list
    // twice.
    EXPECT_EQ(closed, QStringList { QStringLiteral("sms-7") });
}

// With more than one sender and no dialog the view cannot know which number to send from, so
// sendText() opens the sheet and holds the text back. The start event leaves only after choose(),
// and it carries the text given earlier.
TEST(SMSMessengerDialogChatView, SeveralSendersAreAllOfferedAndTheChosenOneStartsTheDialog)
{
    QList<SMSMessengerDialogChatEvent> sent;
    SMSMessengerDialogChatView view(
        QStringLiteral("+38 (050) 123-45-67"), [&](SMSMessengerDialogChatEvent e) { sent.append(std::move(e)); });
    view.resize(400, 700);
    view.render(withSenders(3));
    view.sendText(QStringLiteral("Hello"));
    ASSERT_NE(view.senderSheet(), nullptr);
    // The text must wait for the choice; an event here would mean that a sender had been picked
    // without asking.
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_EQ(view.senderSheet()->entryCount(), 3);
    view.senderSheet()->choose(2);
    ASSERT_EQ(sent.size(), 1);
    // std::get throws when the event is of another kind, which fails the test. Index 2 is the
    // third sender, 380441110002, and the client's number arrives as digits only: "+38 (050)
    // 123-45-67" becomes 380501234567.
    const auto &start = std::get<SMSMessengerInitiateDialogEvent>(sent[0]);
    EXPECT_EQ(start.from, "380441110002");
    EXPECT_EQ(start.to, "380501234567");
    EXPECT_EQ(start.text, "Hello");
}

// The letter "a" is in the 7-bit SMS alphabet, where each segment of a multi-part text holds 153
// characters. Six segments take 6 * 153 = 918 characters and are still allowed; character 919
// opens the seventh and puts the input over the limit.
TEST(SMSMessengerDialogChatView, ATextOfSevenSegmentsCannotBeSent)
{
    SMSMessengerDialogChatView view(QStringLiteral("+380501234567"), [](SMSMessengerDialogChatEvent) {});
    view.render(withSenders(1));
    ASSERT_NE(view.chatView(), nullptr);
    view.input()->setPlainText(QString(6 * 153, QLatin1Char('a')));
    // The limit is read only after pending events have run, so a count that is updated from the
    // event loop has settled by then.
    QApplication::processEvents();
    EXPECT_FALSE(view.chatView()->isOverLimit());
    view.input()->setPlainText(QString(6 * 153 + 1, QLatin1Char('a')));
    QApplication::processEvents();
    EXPECT_TRUE(view.chatView()->isOverLimit());
}

// The button has an icon and no text, and a click on it opens a strip with the number the dialog
// sends from. The view is 320 wide, and the loop at the end checks that no label in the strip may
// wrap, so the strip cannot grow to a second line.
TEST(SMSMessengerDialogChatView, TheNumberKeyIsAGlyphThatRevealsTheSendingNumberOnOneLine)
{
    SMSMessengerDialogChatView view(QStringLiteral("+380501234567"), [](SMSMessengerDialogChatEvent) {});
    view.resize(320, 700);
    view.render(withDialog(false));
    view.show();
    ASSERT_NE(view.smsNumberButton(), nullptr);
    EXPECT_TRUE(view.smsNumberButton()->text().isEmpty());
    EXPECT_FALSE(view.smsNumberButton()->icon().isNull());

    view.smsNumberButton()->click();
    auto *strip = view.findChild<SmsNumberBottomWidget *>(QStringLiteral("smsNumberBottomWidget"));
    ASSERT_NE(strip, nullptr);
    // Only the end of the text is compared, which leaves the wording in front of the number free.
    // The dialog's 380441110000 has to appear in its grouped form.
    EXPECT_TRUE(strip->text().endsWith(QStringLiteral("+380 44 111 0000"))) << strip->text().toStdString();
    auto *glyph = strip->findChild<QLabel *>(QStringLiteral("smsNumberGlyph"));
    ASSERT_NE(glyph, nullptr);
    EXPECT_FALSE(glyph->pixmap().isNull());
    // The text fits the strip's one line at the narrowest window.
    for (const QLabel *label : strip->findChildren<QLabel *>())
        EXPECT_FALSE(label->wordWrap());
}

// Sends server texts through TranslatableError into the view and expects the same wording in two
// places: the error page in the body and the snack bar of the navigator. The view is therefore
// pushed into a navigator, whose snack bar host shows the alert.
TEST(SMSMessengerDialogChatView, AFailureShowsTheServicesReasonOnThePageAndInAnAlertWithItsSupportLink)
{
    struct Case {
        const char *serverText;
        const char *shown;
        bool supportLink;
    };
    // The first text ends in "contact " with a space because the link word "support" follows it as
    // a separate field. The last row is a text with no wording of its own: it comes through
    // unchanged, and its tags stay plain characters instead of turning into bold type.
    const Case cases[] = {
        { "Too many messages for this number",
            "The limit for sending SMS messages from this number has been reached. Please contact ", true },
        { "Project does not have enough money",
            "There are not enough funds on the project balance to send SMS messages. Please contact the project "
            "administrator.",
            false },
        { "Text too long", "Maximum SMS message length reached.", false },
        { "Gateway <b>down</b>", "Gateway <b>down</b>", false },
    };
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *navigator = new Navigator(&host);
    layout->addWidget(navigator);
    host.resize(400, 700);
    auto *view = new SMSMessengerDialogChatView(QStringLiteral("+380501234567"), [](SMSMessengerDialogChatEvent) {});
    navigator->push(view, QStringLiteral("SMSMessengerDialogChatView"));
    host.show();
    SnackBarHost *snackBars = navigator->snackBarHost();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serverText);
        // Going back to a loaded state between rows makes each failure replace a working chat, not
        // the error page of the previous row.
        view->render(withSenders(1));
        // The alert of the previous row is put away, so the isShowing() check below can be met
        // only by the alert of this row.
        snackBars->hideCurrentSnackBar();
        view->render(SMSMessengerDialogChatErrorState {
            {}, TranslatableError::getErrorByException(QString::fromUtf8(c.serverText)) });
        // findChild() looks at descendants and never at the object it is called on, so the case
        // where the body is itself the error page needs the cast that follows.
        auto *page = view->body()->findChild<ErrorPage *>(QString(), Qt::FindChildrenRecursively);
        if (!page)
            page = qobject_cast<ErrorPage *>(view->body());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->shownText(), QString::fromUtf8(c.shown));
        ASSERT_TRUE(snackBars->isShowing());
        EXPECT_EQ(snackBars->current()->message, QString::fromUtf8(c.shown));
        // The link is compared only as empty or not, so its target can change without touching the
        // test. The link word has to match exactly.
        EXPECT_EQ(snackBars->current()->link.isEmpty(), !c.supportLink);
        EXPECT_EQ(snackBars->current()->linkText, c.supportLink ? QStringLiteral("support") : QString());
    }
    // Without a vrok id the page keeps its general message and no alert shows.
    view->render(withSenders(1));
    // The alert left by the last failure has to go first, otherwise the final check would find it
    // still showing.
    snackBars->hideCurrentSnackBar();
    view->render(SMSMessengerNoVrokIdState { {}, 7 });
    auto *page = qobject_cast<ErrorPage *>(view->body());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->shownText(), QString::fromLatin1(ErrorPage::kMessage));
    EXPECT_FALSE(snackBars->isShowing());
}

namespace
{

// A dialog of `count` messages from `from` on, newest first, one minute apart.
QList<MessengerDialogChatMessage> smsMessages(int from, int count)
{
    // The number i is both the identity and the age in minutes: message 0 is from 12:00 and
    // message 39 from 11:21. Even numbers come from the manager and odd ones from the client.
    // Because numbering starts at `from`, smsMessages(0, 40) and smsMessages(40, 40) join with no
    // gap and no repeated id.
    QList<MessengerDialogChatMessage> out;
    const QDateTime newest(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc());
    for (int i = from; i < from + count; ++i) {
        MessengerDialogChatMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.text = QStringLiteral("Message number %1").arg(i);
        m.direction = i % 2 ? MessengerDialogChatMessageDirection::fromClient
                            : MessengerDialogChatMessageDirection::fromManager;
        // The six zeros are literal characters in the format, so the text has the shape of a time
        // with microseconds. The time is written in UTC, the zone `newest` was made in.
        m.timestamp.date = newest.addSecs(-60 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.000000"));
        out.append(m);
    }
    return out;
}

} // namespace

// Checks paging from the reader's side: scrolling to the oldest message asks for more, the band
// shows while waiting, and the longer list must leave the same message on screen. Rows are counted
// from the newest message, so row 39 is the oldest one of the first page.
TEST(SMSMessengerDialogChatView, AnOlderPageKeepsTheReadersPlace)
{
    QList<SMSMessengerDialogChatEvent> sent;
    SMSMessengerDialogChatView view(
        QStringLiteral("+380501234567"), [&](SMSMessengerDialogChatEvent e) { sent.append(std::move(e)); });
    view.resize(400, 700);
    view.show();
    SMSMessengerDialogChatLoadedState state = withDialog(false);
    state.dialog->messages = smsMessages(0, 40);
    view.render(state);
    chat::ChatView *chat = view.chatView();
    ASSERT_NE(chat, nullptr);
    chat::MessageList *list = chat->chat()->messageList();
    // The rows have to be laid out first; until then the scroll bar has no real range and its
    // minimum would mean nothing.
    QApplication::processEvents();
    // The reader goes up to the oldest message: the next page is asked for.
    QScrollBar *bar = list->view()->verticalScrollBar();
    bar->setValue(bar->minimum());
    QApplication::processEvents();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(std::holds_alternative<SMSMessengerDialogChatLoadMoreEvent>(sent[0]));
    const QRect area = list->view()->viewport()->rect();
    // This is the starting point for the later check: row 39 has to be on screen before the older
    // page arrives, or staying there would prove nothing.
    ASSERT_TRUE(list->rowRect(39).intersects(area));

    view.render(state.copyWith(true));
    EXPECT_FALSE(view.loadingMoreBand()->isHidden());
    // The copy is taken from the state before loading began, so its loading flag is false and
    // rendering it also has to hide the band.
    SMSMessengerDialogChatLoadedState older = state;
    // The list runs from newest to oldest, so older messages go at its end. Message 39 therefore
    // keeps its index, and the same row can be checked before and after.
    older.dialog->messages.append(smsMessages(40, 40));
    view.render(older);
    QApplication::processEvents();
    EXPECT_EQ(view.chatView(), chat); // the same chat, not a new one
    EXPECT_TRUE(view.loadingMoreBand()->isHidden());
    EXPECT_EQ(list->messages().size(), 80);
    EXPECT_TRUE(list->rowRect(39).intersects(area)) << "the message read last went out of sight";
    // With row 0 out of view, the list can neither have jumped to the newest message nor be
    // showing all its rows at once.
    EXPECT_FALSE(list->rowRect(0).intersects(area));
}

// Follows the sheet through opening, layout and three ways of closing. Nothing may be sent at any
// point, so one event list serves the whole test and is checked after the closings and again at
// the end.
TEST(SMSMessengerDialogChatView, TheSenderSheetShowsFlagsRestsOnTheInputBarAndClosesWithoutSending)
{
    QList<SMSMessengerDialogChatEvent> sent;
    SMSMessengerDialogChatView view(
        QStringLiteral("+380501234567"), [&](SMSMessengerDialogChatEvent e) { sent.append(std::move(e)); });
    view.resize(320, 600);
    view.show();
    SMSMessengerDialogChatLoadedState state = withSenders(0);
    // The three senders differ in kind: a number without a plus, a foreign number with one, and a
    // name. The flag checks below depend on this order.
    state.numbers = { { QStringLiteral("380441110000"), QStringLiteral("telnyx") },
        { QStringLiteral("+41445550123"), QStringLiteral("peoplefone") },
        { QStringLiteral("Shop"), QStringLiteral("turbosms") } };
    view.render(state);
    ASSERT_NE(view.chatView(), nullptr);
    QWidget *inputBar = view.chatView()->chat()->inputToolbar();
    // The bar's position is mapped into the view's coordinates so that it can be compared with the
    // sheet's geometry. It is worked out at each call and so follows later layout changes.
    auto inputBarRect = [&] { return QRect(inputBar->mapTo(&view, QPoint(0, 0)), inputBar->size()); };
    // Opens the sheet the way a user does, by sending a text while several senders are possible.
    // It asks the view for the sheet every time, because a pointer from an earlier opening is of
    // no use once that sheet has closed.
    auto open = [&] {
        view.sendText(QStringLiteral("Hello"));
        QApplication::processEvents();
        return view.senderSheet();
    };

    SmsSenderSheet *sheet = open();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->entryCount(), 3);
    EXPECT_NE(sheet->entryFlag(0), nullptr); // the first entry too
    EXPECT_NE(sheet->entryFlag(1), nullptr);
    EXPECT_EQ(sheet->entryFlag(2), nullptr); // a sender name has no country
    EXPECT_TRUE(sheet->entryText(2).startsWith(QStringLiteral("Shop")));
    EXPECT_FALSE(sheet->geometry().intersects(inputBarRect()));
    EXPECT_GT(sheet->height(), 0);

    // Escape, the close control and a press outside each close it; nothing is sent.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(view.senderSheet(), nullptr);
    sheet = open();
    ASSERT_NE(sheet, nullptr);
    sheet->closeButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(view.senderSheet(), nullptr);
    sheet = open();
    ASSERT_NE(sheet, nullptr);
    // The press lands near the top left corner of the message list, away from the sheet, which
    // sits above the input bar.
    QTest::mousePress(view.chatView()->chat()->messageList()->view()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(view.senderSheet(), nullptr);
    EXPECT_TRUE(sent.isEmpty());

    // No sender at all: the title alone, still clear of the input bar.
    SMSMessengerDialogChatView none(
        QStringLiteral("+380501234567"), [&](SMSMessengerDialogChatEvent e) { sent.append(std::move(e)); });
    // With no sender the sheet still opens, with zero entries, instead of the text being sent or
    // dropped silently. This second view reports into the same event list, so the last check
    // covers both views.
    none.resize(320, 600);
    none.show();
    none.render(withSenders(0));
    ASSERT_NE(none.chatView(), nullptr);
    none.sendText(QStringLiteral("Hello"));
    QApplication::processEvents();
    ASSERT_NE(none.senderSheet(), nullptr);
    EXPECT_EQ(none.senderSheet()->entryCount(), 0);
    QWidget *noneBar = none.chatView()->chat()->inputToolbar();
    EXPECT_FALSE(
        none.senderSheet()->geometry().intersects(QRect(noneBar->mapTo(&none, QPoint(0, 0)), noneBar->size())));
    EXPECT_TRUE(sent.isEmpty());
}
