/*
 * Checks the chat's display rules as plain functions: date separators, row grouping and margins,
 * bubble corners, and what a media tile shows. The row tests build messages with the helpers below
 * and pass a newest-first list to rowContext, whose result then feeds rowTopMargin. The media
 * tests work the same way, with mediaContent choosing the kind of tile and fileRowGlyph taking
 * that choice as input. Times are built in the machine's own zone, so one separator check depends
 * on where the tests run. The glyph checks also need the icon resources linked into the test
 * program.
 */
#include "chat/chat_rules.h"
#include "chat/chat_style.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::chat;

namespace
{

// One string fills both fields of the user, so a test can refer to the author by the same short id
// it passes to rowContext.
ChatUserPtr user(const char *id)
{
    return std::make_shared<ChatUser>(ChatUser { QString::fromLatin1(id), QString::fromLatin1(id) });
}

// Sets author, time and text and leaves the media at their default, which is all that the
// separator and row rules are given here.
ChatMessage message(const ChatUserPtr &author, const QDateTime &at, const QString &text = QStringLiteral("x"))
{
    ChatMessage m;
    m.user = author;
    m.createdAt = at;
    m.text = text;
    return m;
}

// A QDateTime made without a zone is local time, so the calendar days in these tests are those of
// the machine's zone.
QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

} // namespace

TEST(ChatRules, SeparatorsFallBetweenLocalCalendarDays)
{
    const auto a = user("a");
    const ChatMessage late = message(a, local(2026, 12, 14, 23, 58));
    const ChatMessage early = message(a, local(2026, 12, 15, 0, 3));
    const ChatMessage morning = message(a, local(2026, 12, 14, 0, 30));
    const ChatMessage evening = message(a, local(2026, 12, 14, 20, 30));
    // Without an older message there is still a separator. After that the calendar day decides,
    // not the time between: 23:58 to 00:03 is five minutes and gets one, 00:30 to 20:30 is twenty
    // hours and gets none.
    EXPECT_TRUE(shouldShowDateSeparator(nullptr, late));
    EXPECT_TRUE(shouldShowDateSeparator(&late, early));
    EXPECT_FALSE(shouldShowDateSeparator(&morning, evening));
    // A UTC time late in the day is already the next local day here (UTC+2).
    const ChatMessage utcLate = message(a, QDateTime(QDate(2026, 12, 14), QTime(22, 30), QTimeZone::utc()));
    // At UTC+2 the 22:30 becomes 00:30 on the 15th, while evening is 20:30 on the 14th. In a zone
    // less than an hour and a half ahead of UTC it would still be the 14th and this check would
    // fail.
    EXPECT_TRUE(shouldShowDateSeparator(&evening, utcLate));
}

// The text gets longer with distance: time, then weekday, then day and month, then the full date.
// A change of year outranks nearness, so 30 December seen on 2 January carries its year although
// it is three days old.
TEST(ChatRules, SeparatorTextDependsOnHowFarBackTheDayIs)
{
    // A fixed locale keeps the day and month names the same on any machine.
    const QLocale english(QLocale::English);
    const QDateTime now = local(2026, 12, 17, 12, 0); // a Thursday
    struct Case {
        QDateTime time;
        QString text;
    };
    // The 10th is exactly one week before now and also a Thursday, so a bare weekday there could
    // be taken for today; it gets the date instead.
    const std::vector<Case> cases = {
        { local(2026, 12, 17, 9, 5), QStringLiteral("09:05") },
        { local(2026, 12, 15, 9, 5), QStringLiteral("Tue 09:05") },
        { local(2026, 12, 10, 9, 5), QStringLiteral("10 Dec 09:05") },
        { local(2026, 11, 17, 9, 5), QStringLiteral("17 Nov 09:05") },
        { local(2025, 12, 17, 9, 5), QStringLiteral("17 Dec 2025, 09:05") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatDateSeparator(c.time, now, english), c.text) << c.time.toString().toStdString();
    // Last December seen in January.
    EXPECT_EQ(formatDateSeparator(local(2026, 12, 30, 8, 0), local(2027, 1, 2, 8, 0), english),
        QStringLiteral("30 Dec 2026, 08:00"));
}

TEST(ChatRules, WeekOfYear)
{
    // The values agree with (day of year - weekday + 10) / 7 in whole numbers, Monday being 1:
    // (351 - 4 + 10) / 7 = 51, (1 - 4 + 10) / 7 = 1 and (1 - 5 + 10) / 7 = 0. The 0 is not turned
    // into 53, the ISO number of that week, so callers must cope with it.
    EXPECT_EQ(weekOfYear(QDate(2026, 12, 17)), 51);
    EXPECT_EQ(weekOfYear(QDate(2026, 1, 1)), 1); // Thursday
    EXPECT_EQ(weekOfYear(QDate(2027, 1, 1)), 0); // Friday: still the last week of the old year
}

TEST(ChatRules, RowContextAndMarginsFollowTheAuthorsAndSeparators)
{
    const auto a = user("a");
    const auto b = user("b");
    // Newest first: three of a on one day, b the day before.
    const QList<ChatMessage> messages = {
        message(a, local(2026, 12, 15, 10, 2)),
        message(a, local(2026, 12, 15, 10, 1)),
        message(a, local(2026, 12, 15, 10, 0)),
        message(b, local(2026, 12, 14, 9, 0)),
    };
    struct Expect {
        bool own, prevSame, nextSame, after, before;
        int margin;
    };
    // Row 2 has another author above it but also a new day, and the separator wins: margin 0, not
    // 15. Row 3 is the oldest, so it stands after a separator for want of an older message, and
    // before one because row 2 falls on the next day.
    const std::vector<Expect> expected = {
        { true, true, false, false, false, 2 },
        { true, true, true, false, false, 2 },
        { true, false, true, true, false, 0 },
        { false, false, false, true, true, 0 },
    };
    for (int i = 0; i < messages.size(); ++i) {
        // The last argument is the current user's id, which makes the rows of a the own ones.
        const RowContext c = rowContext(messages, i, QStringLiteral("a"));
        EXPECT_EQ(c.own, expected[i].own) << i;
        EXPECT_EQ(c.previousSameAuthor, expected[i].prevSame) << i;
        EXPECT_EQ(c.nextSameAuthor, expected[i].nextSame) << i;
        EXPECT_EQ(c.afterSeparator, expected[i].after) << i;
        EXPECT_EQ(c.beforeSeparator, expected[i].before) << i;
        EXPECT_EQ(rowTopMargin(c), expected[i].margin) << i;
    }
    // Same author without a separator above: 2; another author: 15.
    const QList<ChatMessage> sameDay
        = { message(b, local(2026, 12, 15, 10, 5)), message(a, local(2026, 12, 15, 10, 0)) };
    EXPECT_EQ(rowTopMargin(rowContext(sameDay, 0, QStringLiteral("a"))), 15);
}

TEST(ChatRules, DefaultCornersSquareTowardsTheSameAuthor)
{
    RowContext c;
    c.own = true;
    c.previousSameAuthor = true;
    c.nextSameAuthor = true;
    // For an own message the second and fourth corners turn square, and the first and third keep
    // the radius.
    EXPECT_EQ(defaultBubbleCorners(c, 18), (BubbleCorners { 18, 0, 18, 0 }));
    // The authors on both sides are still the same, but separators now cut the bubble off from
    // them, so all four corners are round again.
    c.afterSeparator = true;
    c.beforeSeparator = true;
    EXPECT_EQ(defaultBubbleCorners(c, 18), (BubbleCorners { 18, 18, 18, 18 }));
    // Starting from a fresh context drops own and both separator flags. Without that the mirrored
    // case for another user's message would not be reached.
    c = {};
    c.previousSameAuthor = true;
    c.nextSameAuthor = true;
    EXPECT_EQ(defaultBubbleCorners(c, 18), (BubbleCorners { 0, 18, 0, 18 }));
}

TEST(ChatRules, MediaContentFirstMatchWins)
{
    // The url is optional because no url at all is a case of its own: it gives the missing
    // picture.
    const auto media = [](MediaType type, std::optional<QString> url, const QString &name) {
        ChatMedia m;
        m.type = type;
        m.url = std::move(url);
        m.fileName = name;
        return m;
    };
    const QString path = QStringLiteral("/tmp/a.png");
    struct Case {
        const char *label;
        ChatMedia media;
        MediaContent content;
    };
    // All but the pdf have the type image, so the type alone does not decide. Error and processing
    // come before the look at the file, and a lottie, webm or svg must be caught before the plain
    // picture, which is what remains for the png.
    std::vector<Case> cases;
    ChatMedia errorUploading = media(MediaType::image, path, QStringLiteral("a.png"));
    // Both states are set on purpose, since a media with one of them would not show which is
    // tested first.
    errorUploading.error = QStringLiteral("Too big");
    errorUploading.isUploading = true;
    cases.push_back({ "error wins over uploading", errorUploading, MediaContent::error });
    ChatMedia processingImage = media(MediaType::image, path, QStringLiteral("a.png"));
    processingImage.isProcessing = true;
    cases.push_back({ "processing image", processingImage, MediaContent::processing });
    cases.push_back({ "pdf", media(MediaType::file, path, QStringLiteral("a.pdf")), MediaContent::fileRow });
    cases.push_back({ "image without url", media(MediaType::image, std::nullopt, QStringLiteral("a.png")),
        MediaContent::missingPicture });
    ChatMedia lottie = media(MediaType::image, path, QStringLiteral("a.json"));
    lottie.isLottie = true;
    cases.push_back({ "lottie", lottie, MediaContent::lottie });
    ChatMedia webm = media(MediaType::image, path, QStringLiteral("a.webm"));
    webm.mimeType = ChatMimeType { MediaType::video, QStringLiteral("webm") };
    cases.push_back({ "webm", webm, MediaContent::videoFileRow });
    cases.push_back({ "svg", media(MediaType::image, path, QStringLiteral("a.svg")), MediaContent::fileRow });
    cases.push_back({ "png", media(MediaType::image, path, QStringLiteral("a.png")), MediaContent::picture });
    for (const Case &c : cases)
        EXPECT_EQ(mediaContent(c.media), c.content) << c.label;
}

TEST(ChatRules, MediaGlyphFollowsTheTransferState)
{
    // One media is changed step by step, so each check relies on the fields left by the steps
    // before it. The upload state hides the audio glyph until both transfer flags are off.
    ChatMedia m;
    m.fileName = QStringLiteral("a.mp3");
    m.type = MediaType::audio;
    m.isUploading = true;
    m.progress = 0.4;
    MediaGlyph g = mediaGlyph(m);
    EXPECT_EQ(g.codePoint, glyph::transfer);
    EXPECT_TRUE(g.ring);
    EXPECT_EQ(g.value, 0.4);
    // An upload of unknown progress has no value, which is different from a value of 0.
    m.progress.reset();
    EXPECT_EQ(mediaGlyph(m).value, std::nullopt);
    m.isUploading = false;
    m.needsDownload = true;
    g = mediaGlyph(m);
    EXPECT_EQ(g.codePoint, glyph::downloadAvailable);
    EXPECT_FALSE(g.ring);
    m.needsDownload = false;
    EXPECT_EQ(mediaGlyph(m).codePoint, glyph::audioFile);
    // A file of another kind takes its glyph from the mime type.
    m.type = MediaType::file;
    m.mimeType = ChatMimeType { MediaType::video, QStringLiteral("mp4") };
    EXPECT_EQ(mediaGlyph(m).codePoint, glyph::videoFile);
    // The file name still ends in .mp3, yet the result is the general glyph: without a mime type
    // the name is not consulted.
    m.mimeType.reset();
    EXPECT_EQ(mediaGlyph(m).codePoint, glyph::otherFile);
}

TEST(ChatRules, AFileRowShowsTheGlyphOfTheMediasKindAndState)
{
    // The type says image while the mime type says video. mediaContent makes this a video file
    // row, but the glyph follows the type and stays that of an image.
    const auto webm = [](bool uploading, bool needsDownload) {
        ChatMedia m;
        m.type = MediaType::image;
        m.url = QStringLiteral("/tmp/sticker.webm");
        m.fileName = QStringLiteral("sticker.webm");
        m.mimeType = ChatMimeType { MediaType::video, QStringLiteral("webm") };
        m.isUploading = uploading;
        m.needsDownload = needsDownload;
        return m;
    };
    ChatMedia pdf;
    pdf.type = MediaType::file;
    pdf.fileName = QStringLiteral("a.pdf");
    struct Case {
        const char *label;
        ChatMedia media;
        bool remoteFailed;
        char16_t glyph;
    };
    const std::vector<Case> cases = {
        { "video/webm image", webm(false, false), false, glyph::imageFile },
        { "video/webm image uploading", webm(true, false), false, glyph::transfer },
        { "video/webm image to download", webm(false, true), false, glyph::downloadAvailable },
        { "pdf", pdf, false, glyph::otherFile },
        { "picture that failed to load", webm(false, false), true, glyph::imageFile },
    };
    // The content is computed by mediaContent rather than written by hand, so the two functions
    // are checked as a pair.
    for (const Case &c : cases)
        EXPECT_EQ(fileRowGlyph(c.media, mediaContent(c.media), c.remoteFailed).codePoint, c.glyph) << c.label;
    // Error and processing replace the glyph of the kind, here that of a pdf.
    ChatMedia failed = pdf;
    failed.error = QStringLiteral("error");
    EXPECT_EQ(fileRowGlyph(failed, mediaContent(failed), false).codePoint, glyph::failed);
    ChatMedia processing = pdf;
    processing.isProcessing = true;
    EXPECT_EQ(fileRowGlyph(processing, mediaContent(processing), false).codePoint, glyph::processing);
}

TEST(ChatRules, EveryGlyphHasItsPicture)
{
    // The path prefix :/ reads from the Qt resources, so this fails when an icon is missing from
    // the compiled resource file, not just from the disk.
    for (char16_t code : { glyph::attach, glyph::audioFile, glyph::downloadAvailable, glyph::imageFile, glyph::send,
             glyph::videoFile, glyph::transfer, glyph::processing, glyph::failed, glyph::otherFile }) {
        // The cast prints the code point as a number when the check fails.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + qorIconPath(code))) << int(code);
    }
    for (MediaType kind : { MediaType::image, MediaType::audio, MediaType::video, MediaType::file })
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + qorIconPath(fileKindGlyph(kind))));
}

#include "chat/file_kind_icon.h"

TEST(FileKindIcon, ShowsTheGlyphOfTheFilesKind)
{
    // Only the name is given, so the kind comes from the extension. Upper-case JPG counts as an
    // image, and a name without an extension falls to the general glyph.
    const std::vector<std::pair<const char *, char16_t>> cases = {
        { "photo.JPG", glyph::imageFile },
        { "song.flac", glyph::audioFile },
        { "clip.mkv", glyph::videoFile },
        { "report.pdf", glyph::otherFile },
        { "README", glyph::otherFile },
    };
    for (const auto &[name, code] : cases) {
        PlatformFile file;
        file.name = QString::fromLatin1(name);
        FileKindIcon icon(file);
        EXPECT_EQ(icon.codePoint(), code) << name;
        // grab() paints the widget without showing it, and the image is null if the icon has no
        // size.
        EXPECT_FALSE(icon.grab().toImage().isNull());
    }
}
