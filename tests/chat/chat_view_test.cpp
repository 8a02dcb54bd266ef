/*
 * Drives the whole chat view with simulated keys and clicks and looks at what reaches the
 * callbacks. The text lives in a QTextDocument owned by the test, so it can be set from outside,
 * typed into, and inspected after a send. Most tests go through Fixture, which records sent texts
 * and tapped media. The recently used emoji are shared by all panels and also stored in QSettings,
 * so the tests that depend on them clear the list first. SMS mode is a second path through the
 * same view, with a segment counter, a limit and no emoji button.
 */
#include "chat/chat_view.h"
#include "chat/emoji_view.h"
#include "chat/glyph_button.h"
#include "chat/sms_input_label.h"

#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::chat;

namespace
{

// Shared by the tests, so that an own message can be recognised by the very same pointer.
const ChatUserPtr me = std::make_shared<ChatUser>(ChatUser { QStringLiteral("me"), QStringLiteral("Me") });

// Owns everything the view works on. The view holds a pointer to the document and callbacks that
// capture this, so a Fixture has to stay where it was built.
struct Fixture {
    QTextDocument document;
    QStringList sent;
    QList<ChatMedia> tapped;
    // Declared last and therefore destroyed first, while the document and the lists its callbacks
    // write to still exist.
    std::unique_ptr<ChatView> view;

    explicit Fixture(bool isSms, QList<ChatMessage> messages = {})
    {
        ChatView::Args args;
        args.currentUser = me;
        args.messages = std::move(messages);
        args.inputController = &document;
        args.isSms = isSms;
        args.onSend = [this](const ChatMessage &message, QTextDocument *) { sent.append(message.text); };
        args.onTapMedia = [this](const ChatMedia &media) { tapped.append(media); };
        args.onAttach = [] {};
        view = std::make_unique<ChatView>(std::move(args));
        view->resize(400, 700);
        view->show();
        // Keys, clicks and visibility checks need a window that is really on screen. ASSERT cannot
        // be used in a constructor, so a timeout is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    ChatInputField *field() const { return view->chat()->inputToolbar()->field(); }
};

} // namespace

TEST(ChatView, EnterSendsAndShiftEnterInsertsALine)
{
    Fixture f(false);
    f.field()->setFocus();
    QTest::keyClicks(f.field(), QStringLiteral("hello"));
    QTest::keyClick(f.field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(f.field(), QStringLiteral("there"));
    EXPECT_TRUE(f.sent.isEmpty());
    // toPlainText writes paragraph and line separators alike as \n, so this holds whichever of the
    // two Shift+Enter inserts.
    EXPECT_EQ(f.document.toPlainText(), QStringLiteral("hello\nthere"));
    // The keypad's Enter is a new line too.
    QTest::keyClick(f.field(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.document.toPlainText(), QStringLiteral("hello\nthere\n"));
    // Takes the keypad's line back out, so that the text sent next is exactly the two lines.
    QTest::keyClick(f.field(), Qt::Key_Backspace);

    QTest::keyClick(f.field(), Qt::Key_Return);
    EXPECT_EQ(f.sent, QStringList { QStringLiteral("hello\nthere") });
    EXPECT_TRUE(f.document.isEmpty());

    // Enter on an empty field sends nothing and inserts nothing.
    QTest::keyClick(f.field(), Qt::Key_Return);
    // The count is still that of the first send.
    EXPECT_EQ(f.sent.size(), 1);
    EXPECT_TRUE(f.document.isEmpty());

    // Spaces only are a message.
    QTest::keyClicks(f.field(), QStringLiteral("   "));
    QTest::keyClick(f.field(), Qt::Key_Return);
    // The text arrives untrimmed, and the test for an empty field does not count spaces as empty.
    EXPECT_EQ(f.sent.last(), QStringLiteral("   "));
}

TEST(ChatView, SendButtonSendsAndTheMessageIsOwn)
{
    // Built without the Fixture because the whole message is needed, not just its text. The view
    // is declared after the variables its callback refers to, so it goes away before them.
    ChatMessage received;
    QTextDocument document;
    ChatView::Args args;
    args.currentUser = me;
    args.inputController = &document;
    args.onSend = [&](const ChatMessage &message, QTextDocument *controller) {
        received = message;
        EXPECT_EQ(controller, &document);
    };
    ChatView view(std::move(args));
    view.resize(400, 600);
    view.show();
    document.setPlainText(QStringLiteral("ping"));
    // Stops here if there is no button, as the click below would use a null pointer.
    ASSERT_NE(view.sendButton(), nullptr);
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    EXPECT_EQ(received.text, QStringLiteral("ping"));
    // Compares pointers: the message carries the user object passed in the arguments, not a copy
    // of it.
    EXPECT_EQ(received.user, me);
    EXPECT_FALSE(received.hasMedia());
    EXPECT_TRUE(document.isEmpty());
}

TEST(ChatView, SmsModeRefusesTextsPastSixSegments)
{
    Fixture f(true);
    ASSERT_NE(f.view->smsLabel(), nullptr);
    EXPECT_EQ(f.view->emojiButton(), nullptr);
    // With no text the label shows the hint instead of a counter, and sending is not blocked.
    EXPECT_EQ(f.view->smsLabel()->text(), QStringLiteral("Write message"));
    EXPECT_TRUE(f.view->sendButton()->isEnabled());

    // A long text in the GSM alphabet is split into parts of 153 characters, and 6 * 153 = 918 is
    // the last length that fits six. One more character opens a seventh part.
    f.document.setPlainText(QStringLiteral("a").repeated(918));
    EXPECT_EQ(f.view->smsLabel()->text(), QStringLiteral("918/6 SMS"));
    EXPECT_TRUE(f.view->sendButton()->isEnabled());
    EXPECT_FALSE(f.view->smsLabel()->isExceeded());

    f.document.setPlainText(QStringLiteral("a").repeated(919));
    EXPECT_EQ(f.view->smsLabel()->text(), QStringLiteral("919/7 SMS"));
    EXPECT_TRUE(f.view->smsLabel()->isExceeded());
    EXPECT_FALSE(f.view->sendButton()->isEnabled());
    EXPECT_EQ(f.view->sendButton()->color(), QColor::fromRgba(0xFF979797));
    f.field()->setFocus();
    // The text was set from outside, so the cursor has to be moved to the end; the Backspace
    // further down needs a character before it to delete.
    f.field()->moveCursor(QTextCursor::End);
    QTest::keyClick(f.field(), Qt::Key_Return);
    QTest::mouseClick(f.view->sendButton(), Qt::LeftButton);
    // Both ways of sending are refused, the key as well as the button.
    EXPECT_TRUE(f.sent.isEmpty());
    EXPECT_EQ(f.document.toPlainText().size(), 919) << "Enter inserted a line over the limit";

    // Removing the character re-enables both.
    QTest::keyClick(f.field(), Qt::Key_Backspace);
    // Back at 918 characters, the same Enter that was refused now sends.
    EXPECT_TRUE(f.view->sendButton()->isEnabled());
    QTest::keyClick(f.field(), Qt::Key_Return);
    EXPECT_EQ(f.sent.size(), 1);
}

TEST(ChatView, SmsModeCountsEmojiAsTwoUnits)
{
    Fixture f(true);
    // The emoji is a surrogate pair, so the length is 69 + 2 = 71. It also lies outside the GSM
    // alphabet, which lowers the limit of a single message from 160 to 70 units, and 71 therefore
    // needs two parts.
    f.document.setPlainText(QStringLiteral("a").repeated(69) + QString::fromUtf16(u"\U0001F600"));
    EXPECT_EQ(f.view->smsLabel()->text(), QStringLiteral("71/2 SMS"));
}

TEST(ChatView, MediaTapsReachTheScreenOutsideSmsModeOnly)
{
    ChatMessage withFile;
    withFile.user = me;
    withFile.createdAt = QDateTime::currentDateTime();
    ChatMedia file;
    file.fileName = QStringLiteral("report.pdf");
    file.sizeLabel = QStringLiteral("1.20 MB");
    file.statusText = QStringLiteral("Download");
    file.needsDownload = true;
    withFile.medias = QList<ChatMedia> { file };
    // A new Fixture for each mode starts with an empty tapped list, so the counts do not add up
    // across the two runs.
    for (bool isSms : { false, true }) {
        Fixture f(isSms, { withFile });
        MessageList *list = f.view->chat()->messageList();
        const RowGeometry &g = list->rowDelegate()->geometry(0);
        // Guards the access to tiles[0] below.
        ASSERT_EQ(g.tiles.size(), 1);
        // The tile's rectangle is relative to its row, so the row's corner is added to get a point
        // in the viewport, which is the widget of an item view that receives the mouse.
        const QPoint point = list->rowRect(0).topLeft() + g.tiles[0].rect.center();
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(f.tapped.size(), isSms ? 0 : 1) << isSms;
    }
}

TEST(ChatView, EmojiPanelTogglesAndWritesIntoTheField)
{
    // Picks made by earlier tests would otherwise hide the label that is expected below.
    EmojiView::recents().clear();
    Fixture f(false);
    EXPECT_FALSE(f.view->isEmojiPanelVisible());
    f.view->toggleEmojiPanel();
    ASSERT_TRUE(f.view->isEmojiPanelVisible());
    EmojiView *panel = f.view->emojiView();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->height(), EmojiView::panelHeight);
    // The seven categories of the emoji set and the recently used, which come first and are open
    // at the start.
    EXPECT_EQ(panel->categoryBar()->count(), 8);
    EXPECT_EQ(panel->categoryBar()->current(), 0);
    EXPECT_TRUE(panel->noRecentsLabel()->isVisible());
    EXPECT_EQ(panel->noRecentsLabel()->text(), QStringLiteral("No Recents"));
    EXPECT_TRUE(f.view->emojiButton()->asset().endsWith(QStringLiteral("apps.svg")));

    // Picking replaces the selection and leaves the cursor behind the emoji.
    f.document.setPlainText(QStringLiteral("say XX now"));
    QTextCursor cursor(&f.document);
    // Position 4 is the anchor, and moving to 6 with KeepAnchor selects the XX.
    cursor.setPosition(4);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    f.field()->setTextCursor(cursor);
    const QString smile = QString::fromUtf16(u"\U0001F600");
    panel->pick(smile);
    EXPECT_EQ(f.document.toPlainText(), QStringLiteral("say ") + smile + QStringLiteral(" now"));
    // The emoji takes two UTF-16 units, so the cursor stands at 6, not 5.
    EXPECT_EQ(f.field()->textCursor().position(), 4 + smile.size());
    EXPECT_FALSE(panel->noRecentsLabel()->isVisible());

    // The backspace removes a whole emoji sequence.
    const QString climber = QString::fromUtf16(u"\U0001F9D7\U0001F3FD\u200D\u2642\uFE0F");
    f.document.setPlainText(QStringLiteral("go"));
    f.field()->moveCursor(QTextCursor::End);
    // The sequence is seven UTF-16 units long: person, skin tone, joiner, sign and variation
    // selector. One backspace has to take them all, or a broken remainder would stay behind.
    panel->pick(climber);
    panel->backspace();
    EXPECT_EQ(f.document.toPlainText(), QStringLiteral("go"));
    // Recently used: latest first, without the skin tone, no duplicates.
    panel->pick(smile);
    // The picks were smile, climber, smile. The third moves the smile back to the front instead of
    // adding an entry, which leaves two.
    const QList<Emoji> &recents = EmojiView::recents();
    ASSERT_EQ(recents.size(), 2);
    EXPECT_EQ(recents[0].emoji, smile);
    EXPECT_EQ(recents[1].emoji, QString::fromUtf16(u"\U0001F9D7\u200D\u2642\uFE0F"));
    // pick() was given just the characters, so the name was found in the emoji table, and that
    // with the toned form.
    EXPECT_EQ(recents[1].name, QStringLiteral("Man Climbing"));

    f.view->toggleEmojiPanel();
    EXPECT_FALSE(f.view->isEmojiPanelVisible());
    // Closing hides the panel and keeps the object, so the pointer taken earlier is still good
    // here.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(f.view->emojiButton()->asset().endsWith(QStringLiteral("emoji_face.svg")));
}

TEST(ChatView, RecentlyUsedKeepsTheLatestFifty)
{
    EmojiView::recents().clear();
    Fixture f(false);
    f.view->toggleEmojiPanel();
    // The animals are a handy source: there are more than 60 of them and none takes a skin tone,
    // so no two picks fall together once tones are removed.
    const QList<Emoji> &animals = getQOREmojiSet()[1].emoji;
    for (int i = 0; i < 60; ++i)
        f.view->emojiView()->pick(animals[i].emoji);
    const QList<Emoji> &recents = EmojiView::recents();
    ASSERT_EQ(recents.size(), EmojiView::maxRecents);
    // Picks 0 to 59 put 59 in front. With 50 kept, the last is 59 - 49 = 10, and 0 to 9 have
    // dropped out.
    EXPECT_EQ(recents.first().emoji, animals[59].emoji);
    EXPECT_EQ(recents.last().emoji, animals[10].emoji);
}

TEST(ChatView, RecentlyUsedEmojiAreKeptAcrossStarts)
{
    EmojiView::recents().clear();
    Fixture f(false);
    f.view->toggleEmojiPanel();
    const QString climber = QString::fromUtf16(u"\U0001F9D7\U0001F3FD\u200D\u2642\uFE0F");
    const QString smile = QString::fromUtf16(u"\U0001F600");
    f.view->emojiView()->pick(climber);
    f.view->emojiView()->pick(smile);
    // What the settings file holds, then a new start reading it.
    EXPECT_EQ(QSettings().value(EmojiView::recentsKey()).toStringList(),
        QStringList({ smile, QString::fromUtf16(u"\U0001F9D7\u200D\u2642\uFE0F") }));
    // Empties the list in memory while the stored one stays, which is how a new start looks to
    // reloadRecents().
    EmojiView::recents().clear();
    EmojiView::reloadRecents();
    const QList<Emoji> &recents = EmojiView::recents();
    ASSERT_EQ(recents.size(), 2);
    EXPECT_EQ(recents[0].emoji, smile);
    EXPECT_EQ(recents[1].name, QStringLiteral("Man Climbing"));
    // A new panel opens on them.
    EmojiView panel(nullptr);
    // This panel is never shown, so isVisible() would be false in any case. isVisibleTo() tells
    // whether the label would appear along with the panel.
    EXPECT_FALSE(panel.noRecentsLabel()->isVisibleTo(&panel));
}

TEST(ChatView, SearchFindsEmojiByName)
{
    Fixture f(false);
    f.view->toggleEmojiPanel();
    // The query is in lower case and the name is not, so the search ignores case.
    f.view->emojiView()->search(QStringLiteral("thread"));
    const QList<Emoji> &found = f.view->emojiView()->grid()->emoji();
    ASSERT_EQ(found.size(), 1) << "a row in three categories is found once";
    EXPECT_EQ(found[0].name, QStringLiteral("Thread"));
}
