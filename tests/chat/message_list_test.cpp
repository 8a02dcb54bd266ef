/*
 * Builds a MessageList from hand-made conversations, drives it through its scroll bar, mouse and
 * keys, and compares the outcome with the geometry, the clipboard and the painted pixels. Two
 * numberings meet here: message index 0 is the newest message, while model row 0 is the oldest, so
 * geometry() is given a row and rowRect() a message index, with rowOf() to convert. The rectangles
 * in a RowGeometry start at the row's own corner; adding the top left of rowRect() gives viewport
 * coordinates. Scrolling and painting are checked only after the window has been exposed.
 */
#include "chat/chat_images.h"
#include "chat/lottie_stickers.h"
#include "chat/message_list.h"
#include "chat/remote_image_loader.h"
#include "chat/velchat.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace telvana;
using namespace telvana::chat;

namespace
{

// The two parties of the conversations. The lists below are built with me as the current user, so
// messages of me count as own and those of client as the other side's.
const ChatUserPtr me = std::make_shared<ChatUser>(ChatUser { QStringLiteral("me"), QStringLiteral("Me") });
const ChatUserPtr client = std::make_shared<ChatUser>(ChatUser { QStringLiteral("c1"), QStringLiteral("Client") });

// Fills in author, time and text only; media and custom properties keep their defaults until a
// test sets them on the returned value.
ChatMessage message(const ChatUserPtr &author, const QDateTime &at, const QString &text)
{
    ChatMessage m;
    m.user = author;
    m.createdAt = at;
    m.text = text;
    return m;
}

// The 15th of this month is a Tuesday, which the separator test relies on.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

// Newest first, as the screens hand it over.
QList<ChatMessage> conversation(int count)
{
    // Message 0 is dated the 17th at 12:00 and each further one an hour earlier, so message 13
    // falls on the 16th at 23:00. Text and time depend on the number alone, so a shorter
    // conversation is the exact beginning of a longer one; the test with appended history builds
    // on that.
    QList<ChatMessage> list;
    // Numbers divisible by 3 are own messages, the rest the client's: me, client, client, me and
    // so on.
    for (int i = 0; i < count; ++i)
        list.append(message(i % 3 ? client : me, at(17, 12).addSecs(-i * 3600), QStringLiteral("message %1").arg(i)));
    return list;
}

// Runs the event loop until the condition holds (at most two seconds).
template <typename F> bool waitUntil(F condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a change made by the last round of events still counts.
    return condition();
}

// Holds a coroutine at a chosen point: it awaits opened(), and the test emits the signal when the
// load may finish. Q_OBJECT in a .cpp file needs the generated code included at the end of that
// file, otherwise the signal has no definition.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

} // namespace

TEST(MessageList, ShowsTheConversationOldestAtTopWithSeparators)
{
    // The message from 23:58 on the 14th is only about nine hours older than its neighbour, but it
    // belongs to another calendar day.
    const QList<ChatMessage> messages = {
        message(me, at(15, 9, 30), QStringLiteral("newest")),
        message(client, at(15, 9, 0), QStringLiteral("same day")),
        message(client, at(14, 23, 58), QStringLiteral("day before")),
        message(me, at(13, 10, 0), QStringLiteral("oldest")),
    };
    MessageList list(me, MessageOptions {}, MessageListOptions {});
    list.resize(400, 800);
    // Pins the present to the 17th at 12:00, so the separator text expected further down does not
    // change with the day on which the test runs.
    list.setClock([] { return at(17, 12); });
    list.setMessages(messages);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    // Rows from the top: oldest to newest.
    MessageListModel *model = list.model();
    ASSERT_EQ(model->rowCount(), 4);
    const QStringList expected = { QStringLiteral("oldest"), QStringLiteral("day before"), QStringLiteral("same day"),
        QStringLiteral("newest") };
    // Row 0 must hold the last element of the list handed over: the model turns the order round.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(model->index(row).data().toString(), expected[row]);
    // Walks from the oldest message to the newest. Starting at -1 lets the first row begin at 0
    // but refuses one that begins above the view.
    int previousTop = -1;
    for (int index = 3; index >= 0; --index) {
        const QRect rect = list.rowRect(index);
        EXPECT_GT(rect.top(), previousTop) << index;
        previousTop = rect.top();
    }
    // A separator above each first message of a day, none within a day.
    const std::vector<bool> separators = { true, true, true, false };
    // Row 3 is the second message of the 15th, hence the single false.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(list.rowDelegate()->geometry(row).separator, separators[size_t(row)]) << row;
    // Row 2 opens the 15th, so its separator shows the time of that first message and not the
    // 09:30 of the newest one.
    EXPECT_EQ(list.rowDelegate()->geometry(2).separatorText, QStringLiteral("Tue 09:00"));
    // A short conversation sits on the bottom edge, the newest message last.
    EXPECT_NEAR(list.view()->viewport()->mapTo(&list, list.rowRect(0).bottomLeft()).y(), list.height() - 1, 2);
}

TEST(MessageList, OwnMessagesAlignRightAndOthersLeft)
{
    MessageList list(me, MessageOptions {}, MessageListOptions {});
    list.resize(400, 600);
    list.setMessages({ message(me, at(15, 9, 30), QStringLiteral("mine")),
        message(client, at(15, 9, 0), QStringLiteral("theirs")) });
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const RowGeometry &mine = list.rowDelegate()->geometry(list.model()->rowOf(0));
    const RowGeometry &theirs = list.rowDelegate()->geometry(list.model()->rowOf(1));
    // QRect::right() is the last column inside the rectangle, so one is added to get the edge
    // behind it.
    EXPECT_EQ(mine.bubbleRect.right() + 1, mine.width - MessageRowRenderer::sideGap);
    EXPECT_EQ(theirs.bubbleRect.left(), MessageRowRenderer::sideGap);
}

TEST(MessageList, LoadEarlierFiresOnceAtTheTopUntilTheLoadCompletes)
{
    // The gate and the counter are declared before the list and so outlive it; the callback holds
    // both by reference.
    Gate gate;
    int calls = 0;
    MessageListOptions options;
    // Runs up to the co_await as soon as it is called, so the count has risen before setValue()
    // returns. The load then counts as running until the gate opens.
    options.onLoadEarlier = [&]() -> QCoro::Task<> {
        ++calls;
        co_await qCoro(&gate, &Gate::opened);
    };
    MessageList list(me, MessageOptions {}, options);
    list.resize(360, 400);
    list.setMessages(conversation(60));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QScrollBar *bar = list.view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(list.position(), 0); // opens at the newest message
    EXPECT_EQ(calls, 0);

    bar->setValue(bar->minimum());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(list.isLoadingEarlier());
    EXPECT_TRUE(list.isScrollToBottomVisible());
    // A scroll bar reports only changed values, so the test has to leave the top and come back to
    // make a second attempt.
    bar->setValue(bar->minimum() + 50);
    bar->setValue(bar->minimum());
    EXPECT_EQ(calls, 1) << "a second load started while the first ran";

    // Lets the first load finish. The flag may fall in a later round of the event loop, hence the
    // wait; after that, a new arrival at the top starts a new load.
    Q_EMIT gate.opened();
    EXPECT_TRUE(waitUntil([&] { return !list.isLoadingEarlier(); }));
    bar->setValue(bar->minimum() + 50);
    bar->setValue(bar->minimum());
    EXPECT_EQ(calls, 2);
    // The second load is finished too, so no coroutine is still suspended when the gate and the
    // list go out of scope.
    Q_EMIT gate.opened();
    EXPECT_TRUE(waitUntil([&] { return !list.isLoadingEarlier(); }));
}

TEST(MessageList, NoLoadWithoutCallbackAndTheButtonFollowsTheDistance)
{
    // The default options carry no onLoadEarlier, so reaching the top must not set the loading
    // flag.
    MessageList list(me, MessageOptions {}, MessageListOptions {});
    list.resize(360, 400);
    list.setMessages(conversation(60));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QScrollBar *bar = list.view()->verticalScrollBar();
    bar->setValue(bar->minimum());
    EXPECT_FALSE(list.isLoadingEarlier());
    // The position is the distance from the newest end. The button shows only above 200: 201
    // brings it up, exactly 200 hides it again.
    list.setPosition(201);
    EXPECT_TRUE(list.isScrollToBottomVisible());
    list.setPosition(200);
    EXPECT_FALSE(list.isScrollToBottomVisible());
}

TEST(MessageList, OlderHistoryAppendedKeepsTheViewWhereItWas)
{
    MessageList list(me, MessageOptions {}, MessageListOptions {});
    list.resize(360, 400);
    QList<ChatMessage> messages = conversation(40);
    list.setMessages(messages);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Away from the newest end, so a list that jumped back there on new data would be noticed.
    list.setPosition(150);
    // Messages 40 to 79, which continue the first forty without a gap or a repeat.
    const QList<ChatMessage> older = conversation(80).mid(40);
    list.setMessages(messages + older);
    // The older messages come in above the view and the position is counted from the newest end,
    // so the same number means the same messages in view.
    EXPECT_EQ(list.position(), 150);
}

namespace
{

// Samples the list's picture at the centre of a message's first media tile, a
// little above the middle (inside the glyph's disc, beside the glyph).
QColor tileSample(MessageList &list, int messageIndex)
{
    const int row = list.model()->rowOf(messageIndex);
    const RowGeometry &g = list.rowDelegate()->geometry(row);
    EXPECT_FALSE(g.tiles.isEmpty());
    // Tile rectangles are relative to the row; the row's corner turns the centre into a viewport
    // point.
    const QPoint centre = list.rowRect(messageIndex).topLeft() + g.tiles[0].rect.center() + QPoint(0, -14);
    const QImage picture = list.view()->viewport()->grab().toImage();
    // The grabbed picture is in device pixels: with a ratio of 1.5 the point (100, 200) is read at
    // (150, 300).
    return picture.pixelColor(centre * picture.devicePixelRatio());
}

} // namespace

TEST(MessageList, MediaTileFollowsItsTransferState)
{
    ChatMessage withImage = message(me, at(15, 9), QString());
    // Gets a name, a type and the transfer fields but no url, so the tile has no picture to show.
    ChatMedia image;
    image.fileName = QStringLiteral("photo.png");
    image.type = MediaType::image;
    image.isUploading = true;
    image.progress = 0.3;
    withImage.medias = QList<ChatMedia> { image };

    MessageList list(me, MessageOptions {}, MessageListOptions {});
    list.resize(400, 600);
    list.setMessages({ withImage });
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const RowGeometry &uploading = list.rowDelegate()->geometry(0);
    ASSERT_EQ(uploading.tiles.size(), 1);
    EXPECT_EQ(uploading.tiles[0].content, MediaContent::missingPicture);
    EXPECT_EQ(uploading.tiles[0].rect.size(), QSize(100, 200));
    // While the transfer runs, the dark disc of the transfer glyph covers the tile.
    EXPECT_LT(tileSample(list, 0).lightness(), 140);

    (*withImage.medias)[0].isUploading = false;
    // progress still stands at 0.3, so it is the cleared isUploading that takes the glyph away.
    // The limits, under 140 before and over 170 now, leave a band between them, so one colour
    // cannot pass both checks.
    list.setMessages({ withImage });
    // Done: the plain grey box under a light wash.
    EXPECT_GT(tileSample(list, 0).lightness(), 170);

    (*withImage.medias)[0].error = QStringLiteral("Upload failed");
    // An error changes the kind of tile and not just its paint, so the geometry is checked here
    // instead of a pixel.
    list.setMessages({ withImage });
    EXPECT_EQ(list.rowDelegate()->geometry(0).tiles[0].content, MediaContent::error);
}

TEST(MessageList, TwoImagesGetSquareTilesSideBySide)
{
    ChatMessage two = message(client, at(15, 9), QString());
    ChatMedia image;
    image.fileName = QStringLiteral("a.png");
    image.type = MediaType::image;
    two.medias = QList<ChatMedia> { image, image };
    QWidget window;
    window.resize(600, 700);
    // The window is the list's parent and deletes it. Both are 600 wide, the figure from which the
    // tile side is worked out below.
    auto *list = new MessageList(me, MessageOptions {}, MessageListOptions {}, &window);
    list->setGeometry(0, 0, 600, 700);
    list->setMessages({ two });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const RowGeometry &g = list->rowDelegate()->geometry(0);
    ASSERT_EQ(g.tiles.size(), 2);
    // Each tile gets half of 70 percent of the width, less 5: 600 * 0.7 is 420, half of that is
    // 210, so the side is 205.
    const int side = int(600 * 0.7 / 2 - 5);
    EXPECT_EQ(g.tiles[0].rect.size(), QSize(side, side));
    EXPECT_EQ(g.tiles[1].rect.size(), QSize(side, side));
    EXPECT_EQ(g.tiles[0].rect.top(), g.tiles[1].rect.top());
}

TEST(MessageList, AutoclosedNoticeAlwaysHasItsOwnSeparator)
{
    ChatMessage notice = message(client, at(15, 9), QStringLiteral("Dialog closed automatically"));
    // This flag makes the row a notice, which is laid out without a bubble and without tiles, even
    // with a file attached as here.
    notice.customProperties = Json { { "isAutoclosed", true } };
    ChatMedia media;
    media.fileName = QStringLiteral("a.pdf");
    notice.medias = QList<ChatMedia> { media };
    MessageList list(me, MessageOptions {}, MessageListOptions {});
    list.resize(400, 600);
    // The neighbour is an hour older on the same day, so an ordinary message at 09:00 would get no
    // separator.
    list.setMessages({ notice, message(client, at(15, 8), QStringLiteral("earlier")) });
    // The list is not shown in this test: geometry() gives the row's layout without a visible
    // window.
    const RowGeometry &g = list.rowDelegate()->geometry(list.model()->rowOf(0));
    EXPECT_TRUE(g.autoclosed);
    EXPECT_TRUE(g.separator);
    EXPECT_TRUE(g.tiles.isEmpty());
    EXPECT_FALSE(g.bubbleRect.isValid());
}

// Rows are guessed first and laid out exactly near the view: wherever the
// list stands, the rows in view touch without gaps or overlaps.
TEST(MessageList, RowsInViewAreLaidOutExactlyAndTouch)
{
    QList<ChatMessage> messages = conversation(3000);
    // Every seventh message gets a tail of one to three repeats: message 0 one, 7 two, 14 three,
    // 21 one again. The row heights differ by this, and a height that was only guessed would show
    // as a gap or an overlap.
    for (int i = 0; i < messages.size(); i += 7)
        messages[i].text
            += QStringLiteral(" and a much longer tail that needs several lines in a narrow list").repeated(i % 3 + 1);
    MessageList list(me, MessageOptions {}, MessageListOptions {});
    list.resize(320, 500);
    list.setMessages(messages);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QScrollBar *bar = list.view()->verticalScrollBar();
    // The four values are worked out before the first scroll. Exact layout may change the range
    // while the loop runs, but setValue() keeps a value inside the range of the moment.
    for (const int value : { bar->maximum(), bar->maximum() / 2, bar->maximum() / 5, bar->minimum() }) {
        bar->setValue(value);
        const QRect area = list.view()->viewport()->rect();
        const QModelIndex top = list.view()->indexAt(QPoint(1, area.top()));
        const QModelIndex bottom = list.view()->indexAt(QPoint(1, area.bottom()));
        // An invalid index has row -1, and the loop below would then start at a row that does not
        // exist or run over nothing.
        ASSERT_TRUE(top.isValid() && bottom.isValid()) << value;
        for (int row = top.row(); row <= bottom.row(); ++row) {
            // Asked before geometry() is called for this row, so the answer tells what the
            // scrolling has laid out.
            ASSERT_TRUE(list.rowDelegate()->hasExactGeometry(row)) << "row " << row << " at " << value;
            const QRect rect = list.view()->visualRect(list.model()->index(row));
            EXPECT_EQ(rect.height(), list.rowDelegate()->geometry(row).height) << row;
            // The first row in view has no neighbour in view above it. QRect::bottom() is the last
            // line inside, so rows that touch differ by one.
            if (row > top.row())
                EXPECT_EQ(list.view()->visualRect(list.model()->index(row - 1)).bottom() + 1, rect.top()) << row;
        }
    }
    // At the newest end the last row ends on the bottom edge.
    list.setPosition(0);
    EXPECT_EQ(list.rowRect(0).bottom(), list.view()->viewport()->rect().bottom());
}

TEST(MessageList, MessageTextCanBeCopied)
{
    MessageList list(me, MessageOptions {}, MessageListOptions {});
    list.resize(400, 600);
    list.setMessages({ message(client, at(15, 9), QStringLiteral("Order 4711, see example.com")) });
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The clipboard is shared and may hold text from before; once emptied, it can pass the check
    // only through a real copy.
    QGuiApplication::clipboard()->clear();
    const RowGeometry &g = list.rowDelegate()->geometry(0);
    const QPoint origin = list.rowRect(0).topLeft();
    // At the height of the bubble but 20 pixels from the right edge: the client's bubble stands on
    // the left, so the point misses it and nothing is copied.
    EXPECT_FALSE(list.copyTextAt(origin + QPoint(list.width() - 20, g.bubbleRect.center().y())));
    ASSERT_TRUE(list.copyTextAt(origin + g.bubbleRect.center()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Order 4711, see example.com"));
}

namespace
{

// A one-second red square animation, as a sticker file (gzipped like the messengers send them).
QString writeSticker(const QTemporaryDir &dir, const QString &name, bool gzipped, const QByteArray &json)
{
    const QString path = dir.filePath(name);
    if (gzipped) {
        // zlib takes the path as bytes, so the name is encoded the way the file system expects it.
        gzFile out = gzopen(QFile::encodeName(path).constData(), "wb");
        gzwrite(out, json.constData(), unsigned(json.size()));
        // Writes out what is still buffered and the gzip trailer; until then the file is not a
        // complete stream.
        gzclose(out);
    } else {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(json);
    }
    return path;
}

// The square fills the whole 100 by 100 canvas and none of its values move (each "a" is 0), so the
// centre is red in whichever frame is grabbed.
const QByteArray redSquare = R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":100,"h":100,"layers":[{"ty":1,"sc":"#ff0000",)"
                             R"("sw":100,"sh":100,"ip":0,"op":30,"st":0,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},)"
                             R"("p":{"a":0,"k":[50,50,0]},"a":{"a":0,"k":[50,50,0]},"s":{"a":0,"k":[100,100,100]}}}]})";

} // namespace

TEST(MessageList, AStickerPlaysFromItsFileAndABrokenOneShowsAsAFileRow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *label;
        QString path;
        MediaContent content;
    };
    // The cut gzip is written raw so that its four bytes reach the file as they are; the length is
    // given because the last byte is zero and would end a C string. The file of the last case is
    // never created.
    const std::vector<Case> cases = {
        { "gzipped sticker", writeSticker(dir, QStringLiteral("a.tgs"), true, redSquare), MediaContent::lottie },
        { "plain sticker", writeSticker(dir, QStringLiteral("b.json"), false, redSquare), MediaContent::lottie },
        { "not an animation", writeSticker(dir, QStringLiteral("c.tgs"), true, "{\"hello\": 1}"),
            MediaContent::fileRow },
        { "cut gzip", writeSticker(dir, QStringLiteral("d.tgs"), false, QByteArray("\x1f\x8b\x08\x00", 4)),
            MediaContent::fileRow },
        { "missing file", dir.filePath(QStringLiteral("none.tgs")), MediaContent::fileRow },
    };
    for (const bool own : { true, false }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.label) + (own ? " own" : " theirs"));
            ChatMessage withSticker = message(own ? me : client, at(15, 9), QString());
            ChatMedia sticker;
            // The same name in all cases, so the different outcomes come from what stands behind
            // the path.
            sticker.fileName = QStringLiteral("sticker.tgs");
            sticker.type = MediaType::image;
            sticker.isLottie = true;
            sticker.url = c.path;
            withSticker.medias = QList<ChatMedia> { sticker };
            MessageList list(me, MessageOptions {}, MessageListOptions {});
            list.resize(400, 600);
            list.setMessages({ withSticker });
            list.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
            const RowGeometry &g = list.rowDelegate()->geometry(0);
            ASSERT_EQ(g.tiles.size(), 1);
            EXPECT_EQ(g.tiles[0].content, c.content);
            // The size, side and colour checks below apply to a playing sticker only.
            if (c.content != MediaContent::lottie)
                continue;
            EXPECT_EQ(g.tiles[0].rect.size(), QSize(LottieStickers::kStickerSize, LottieStickers::kStickerSize));
            // Aligned to the message's side.
            if (own)
                EXPECT_GT(g.tiles[0].rect.left(), list.width() / 2);
            else
                EXPECT_LT(g.tiles[0].rect.right(), list.width() / 2);
            const QImage picture = list.view()->viewport()->grab().toImage();
            const QPoint centre = list.rowRect(0).topLeft() + g.tiles[0].rect.center();
            // Over 200 for red and under 80 for green leaves room for smoothing, while a white or
            // light grey tile would fail on green.
            const QColor shown = picture.pixelColor(centre * picture.devicePixelRatio());
            EXPECT_GT(shown.red(), 200) << shown.name().toStdString();
            EXPECT_LT(shown.green(), 80) << shown.name().toStdString();
        }
    }
}

TEST(MessageList, PartOfAMessageIsSelectedWithTheMouseAndCopiedWithKeysOrTheMenu)
{
    MessageList list(me, MessageOptions {}, MessageListOptions {});
    list.resize(400, 600);
    // The digits are characters 6 to 9, so the boundaries 6 and 10 enclose them.
    const QString text = QStringLiteral("Order 4711 ships tomorrow");
    list.setMessages({ message(client, at(15, 9), text) });
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QGuiApplication::clipboard()->clear();
    QWidget *viewport = list.view()->viewport();
    const RowGeometry &g = list.rowDelegate()->geometry(0);
    const QPoint origin = list.rowRect(0).topLeft();
    // Where a character boundary lies on the text's one line.
    const QFontMetrics metrics(list.renderer()->textFont());
    // The x is the width of the text before the position, measured with the renderer's own font;
    // another font would put the drag on the wrong characters.
    auto boundary = [&](int position) {
        return origin + g.textRect.topLeft()
            + QPoint(metrics.horizontalAdvance(text.left(position)), g.textRect.height() / 2);
    };
    // Drag from before "4711" to behind it.
    QTest::mousePress(viewport, Qt::LeftButton, {}, boundary(6) + QPoint(1, 0));
    // Built by hand to say that the left button is held: a move has no button of its own, but the
    // held buttons contain the left one. Without that it would be a plain hover and not a drag.
    QMouseEvent move(QEvent::MouseMove, boundary(10) + QPoint(1, 0), viewport->mapToGlobal(boundary(10) + QPoint(1, 0)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // Delivered at once, so the move has been handled before the release follows.
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, boundary(10) + QPoint(1, 0));
    EXPECT_EQ(list.selectedText(), QStringLiteral("4711"));

    // The copy keys copy the selected part only.
    list.view()->setFocus();
    QTest::keySequence(list.view(), QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("4711"));

    // The bubble's "Copy" (what its context menu runs) takes the selected part too.
    QGuiApplication::clipboard()->clear();
    // The point lies between the selected digits. The clipboard was emptied just before, so the
    // text can only come from this call.
    ASSERT_TRUE(list.copyTextAt(boundary(8)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("4711"));

    // A click clears the selection; "Copy" takes the whole message again.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, boundary(2));
    EXPECT_TRUE(list.selectedText().isEmpty());
    // With nothing selected, the same call falls back to the whole text of the bubble under the
    // point.
    ASSERT_TRUE(list.copyTextAt(boundary(2)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

#include "message_list_test.moc"
