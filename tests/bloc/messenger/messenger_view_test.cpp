// The dialog list screen: the take bar, the tiles' rules, and opening a
// dialog's chat, its results and the auto-close notice.

#include "bloc/messenger/components/loaded_view.h"
#include "bloc/messenger/messenger_view.h"
#include "ui/buttons/custom_button.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// The direction tells who wrote last, which decides the unread mark and whether the text starts
// with "You: ".
MessengerDialog dialog(const char *id, const char *channel, bool fromClient)
{
    MessengerDialog d;
    d.id = QString::fromLatin1(id);
    d.integrationName = QString::fromLatin1(channel);
    d.userName = QStringLiteral("Client ") + d.id;
    d.lastMessage = QStringLiteral("Hello");
    d.direction = fromClient ? MessengerDialogChatMessageDirection::fromClient
                             : MessengerDialogChatMessageDirection::fromManager;
    return d;
}

// A navigator with the list page on top of a plain "/core" page, so leaving a chat leads back to
// the list. It starts with two dialogs: index 0 is d1, where the client wrote last, and index 1 is
// d2, where the manager did.
struct Screen {
    Screen()
    {
        navigator.resize(600, 800);
        navigator.push(new QWidget, QStringLiteral("/core"));
        // Handed over to the navigator by the push below; the fixture keeps a plain pointer and
        // does not delete the view itself.
        view = new MessengerView([this](const MessengerEvent &e) { events.push_back(e); });
        navigator.push(view, QStringLiteral("messenger"));
        navigator.show();
        view->render(
            MessengerLoadedState { 2, { dialog("d1", "telegram", true), dialog("d2", "viber", false) }, false });
    }
    template <class E> QList<E> sent() const
    {
        QList<E> out;
        for (const auto &e : events)
            if (const E *x = std::get_if<E>(&e))
                out << *x;
        return out;
    }
    // Gives an empty text if there is no host or no bar is showing, so callers need not check for
    // null.
    QString snackBar() const
    {
        SnackBarHost *host = navigator.snackBarHost();
        return host && host->current() ? host->current()->message : QString();
    }
    void tap(int index) { QTest::mouseClick(view->loadedView()->tiles()[index], Qt::LeftButton); }

    Navigator navigator;
    std::vector<MessengerEvent> events;
    MessengerView *view = nullptr;
};

} // namespace

TEST(MessengerView, TakeBarFollowsTheQueueAndTheTake)
{
    struct Case {
        qint64 queue;
        bool taking;
        bool enabled;
    };
    // The button needs both a waiting dialog and no take in progress: a queue of 3 leaves it
    // disabled during a take and enabled otherwise, and 1 is the smallest count that enables it.
    // The progress display follows the take alone.
    for (const Case c :
        { Case { 0, false, false }, Case { 3, true, false }, Case { 3, false, true }, Case { 1, false, true } }) {
        SCOPED_TRACE(testing::Message() << c.queue << " taking " << c.taking);
        TakeDialogView bar([] {});
        bar.render(c.queue, c.taking);
        EXPECT_EQ(bar.takeButton()->isEnabled(), c.enabled);
        EXPECT_EQ(bar.showsProgress(), c.taking);
        EXPECT_EQ(bar.countText(), QStringLiteral("New requests: %1").arg(c.queue));
    }
}

TEST(MessengerView, TileSubtitleAndChannel)
{
    struct Case {
        const char *name;
        MessengerDialog dialog;
        QString prefix;
        QString message;
        QString icon;
    };
    // The direction is from the manager, so the prefix would normally be "You: "; the name of the
    // colleague who handed the dialog over takes its place.
    MessengerDialog transferred = dialog("t", "facebookMessenger", false);
    transferred.transferredByFio = QStringLiteral("Serhii Lytvyn");
    // The last message is still "Hello", but the media type is shown instead of it.
    MessengerDialog media = dialog("m", "viber", true);
    media.lastMessageMediaType = QStringLiteral("image");
    MessengerDialog sms = dialog("s", "telnyx", false);
    sms.phone = QStringLiteral("+14155550132");
    // The last value is the icon's file name, which can differ from the channel: facebookMessenger
    // becomes facebook_messenger, telnyx becomes sms, and an unknown channel falls back to chat.
    const std::vector<Case> cases = {
        { "client wrote last", dialog("c", "telegram", true), {}, QStringLiteral("Hello"), QStringLiteral("telegram") },
        { "manager wrote last", dialog("y", "chat", false), QStringLiteral("You: "), QStringLiteral("Hello"),
            QStringLiteral("chat") },
        { "colleague handed over", transferred, QStringLiteral("Serhii Lytvyn: "), QStringLiteral("Hello"),
            QStringLiteral("facebook_messenger") },
        { "media message", media, {}, QStringLiteral("image"), QStringLiteral("viber") },
        { "sms dialog", sms, QStringLiteral("You: "), QStringLiteral("Hello"), QStringLiteral("sms") },
        { "unknown channel", dialog("u", "whatever", true), {}, QStringLiteral("Hello"), QStringLiteral("chat") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MessengerTileSubtitle subtitle = messengerTileSubtitle(c.dialog);
        EXPECT_EQ(subtitle.prefix, c.prefix);
        EXPECT_EQ(subtitle.message, c.message);
        // The tile is built from the same dialog, so its text must be the prefix and message that
        // the free function returned.
        MessengerTile tile(c.dialog, [] {});
        EXPECT_TRUE(tile.icon()->assetPath().endsWith(QStringLiteral("/chat/") + c.icon + QStringLiteral(".svg")))
            << tile.icon()->assetPath().toStdString();
        EXPECT_EQ(tile.icon()->showsUnread(), c.dialog.direction == MessengerDialogChatMessageDirection::fromClient);
        EXPECT_EQ(tile.subtitleText(), c.prefix + c.message);
    }
}

TEST(MessengerView, EmptyListShowsTheEmptyPageUnderTheBar)
{
    Screen s;
    // Checked first with two dialogs, so the empty page below is known to come from the new state.
    EXPECT_FALSE(s.view->loadedView()->showsEmptyPage());
    s.view->render(MessengerLoadedState { 0, {}, false });
    EXPECT_TRUE(s.view->loadedView()->showsEmptyPage());
}

TEST(MessengerView, ClosingTheOpenedChatClosesTheTappedDialog)
{
    Screen s;
    // Taps the second tile, so a view that always used the first dialog would be noticed.
    s.tap(1);
    ASSERT_EQ(s.sent<MessengerOpenDialogChatEvent>().size(), 1);
    EXPECT_EQ(s.sent<MessengerOpenDialogChatEvent>()[0].dialogId, QStringLiteral("d2"));
    ASSERT_EQ(s.navigator.currentRouteName(), MessengerView::dialogRouteName(QStringLiteral("d2")));
    auto *page = qobject_cast<MessengerDialogPlaceholderPage *>(s.navigator.currentPage());
    ASSERT_NE(page, nullptr);
    // Finishing takes the chat off the navigator and passes its result to the view, which turns it
    // into an event for the dialog that was tapped.
    page->finish(MessengerPopResult { MessengerPopAction::CloseDialog, {}, {} });
    EXPECT_EQ(s.navigator.currentRouteName(), QStringLiteral("messenger"));
    ASSERT_EQ(s.sent<MessengerCloseDialogEvent>().size(), 1);
    EXPECT_EQ(s.sent<MessengerCloseDialogEvent>()[0].dialogId, QStringLiteral("d2"));

    // Back without a result neither closes nor hands over.
    s.tap(0);
    // Ends the chat for d1 without a result. The count of close events stays at the one from
    // above.
    qobject_cast<MessengerDialogPlaceholderPage *>(s.navigator.currentPage())->finish(std::nullopt);
    EXPECT_EQ(s.sent<MessengerCloseDialogEvent>().size(), 1);
    EXPECT_TRUE(s.sent<MessengerTransferDialogEvent>().isEmpty());
}

TEST(MessengerView, AutoCloseRemovesOnlyThatDialogsChat)
{
    Screen s;
    s.tap(0);
    s.navigator.push(new QWidget, QStringLiteral("ClientEditor")); // opened over the chat
    // The chat now lies below the editor, so it has to be taken out from the middle of the stack
    // while the editor stays on top.
    s.view->present(MessengerDialogAutoClosed { QStringLiteral("closed by time-out"), QStringLiteral("d1") });
    EXPECT_FALSE(s.navigator.routeNames().contains(MessengerView::dialogRouteName(QStringLiteral("d1"))));
    EXPECT_EQ(s.navigator.currentRouteName(), QStringLiteral("ClientEditor"));
    EXPECT_EQ(s.snackBar(), QStringLiteral("closed by time-out"));

    // A notice for a dialog whose chat is not open closes nothing and shows nothing.
    const int depth = s.navigator.depth();
    s.view->present(MessengerDialogAutoClosed { QStringLiteral("other"), QStringLiteral("d9") });
    EXPECT_EQ(s.navigator.depth(), depth);
    // The first notice may still be showing, so the check is only that the new text did not
    // replace it.
    EXPECT_NE(s.snackBar(), QStringLiteral("other"));
}

TEST(MessengerView, HandOverFromTheChatTransfersTheTappedDialog)
{
    Screen s;
    QString askedFor;
    // Takes the place of the user's choice of manager and answers at once, so the transfer event
    // is already there when the click returns.
    s.view->setHandOverPicker([&](QWidget *, const QString &dialogId, std::function<void(QString, QString)> picked) {
        askedFor = dialogId;
        picked(QStringLiteral("vrok-78"), QStringLiteral("Please take over"));
    });
    s.tap(1);
    auto *page = qobject_cast<MessengerDialogPlaceholderPage *>(s.navigator.currentPage());
    ASSERT_NE(page, nullptr);
    // Found by its type alone, so the page's first SecondaryButton has to be the one for handing
    // over.
    auto *transfer = page->findChild<SecondaryButton *>();
    ASSERT_NE(transfer, nullptr);
    QTest::mouseClick(transfer, Qt::LeftButton);
    EXPECT_EQ(askedFor, QStringLiteral("d2"));
    ASSERT_EQ(s.sent<MessengerTransferDialogEvent>().size(), 1);
    const MessengerTransferDialogEvent sent = s.sent<MessengerTransferDialogEvent>()[0];
    EXPECT_EQ(sent.dialogId, QStringLiteral("d2"));
    EXPECT_EQ(sent.toManagerId, QStringLiteral("vrok-78"));
    EXPECT_EQ(sent.message, QStringLiteral("Please take over"));
    // Handing over also leaves the chat and returns to the list.
    EXPECT_EQ(s.navigator.currentRouteName(), QStringLiteral("messenger"));
}
