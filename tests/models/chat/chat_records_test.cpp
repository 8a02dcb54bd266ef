/*
 * Checks chat messages and their media as records: which file names render as images, what counts
 * as equal, which custom property marks a message as autoclosed, the JSON form, and the shift of
 * creation times to local time. The tests build their own objects and share no state, so their
 * order does not matter. The local time test needs the process to run in the Europe/Kyiv zone.
 */
#include "models/chat_message.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace telvana;

TEST(ChatMedia, RendersImagesExceptVectorAndLayeredFormats)
{
    // The rows sit at the edges of the rule: capitals do not save Logo.SVG, scan.tiff is refused
    // while photo.tif passes, and names without a dot still get a verdict, GIF passing and notsvg
    // failing.
    const std::vector<std::pair<const char *, bool>> cases = {
        { "Logo.SVG", false },
        { "scan.tiff", false },
        { "icon.ico", false },
        { "art.psd", false },
        { "photo.tif", true },
        { "GIF", true },
        { "photo.jpg", true },
        { "notsvg", false },
    };
    for (const auto &[name, render] : cases) {
        ChatMedia media;
        media.fileName = QString::fromLatin1(name);
        EXPECT_EQ(media.isRenderImage(), render) << name;
    }
}

TEST(ChatMedia, EqualityLeavesOutCustomPropertiesOnly)
{
    ChatMedia a;
    a.fileName = QStringLiteral("a.png");
    a.type = MediaType::image;
    a.progress = 0.25;
    ChatMedia b = a;
    b.customProperties = Json { { "media", 1 } };
    EXPECT_EQ(a, b);
    b.progress = 0.5;
    EXPECT_NE(a, b);
    // Starts again from a, since the progress of 0.5 set above would make the next check pass
    // without mimeType being compared.
    b = a;
    b.mimeType = ChatMimeType { MediaType::video, QStringLiteral("webm") };
    EXPECT_NE(a, b);
}

TEST(ChatMessage, AuthorsCompareByIdentityAndMediaByValue)
{
    const auto user = std::make_shared<ChatUser>(ChatUser { QStringLiteral("7"), QStringLiteral("Ann") });
    // Copies the pointed-to user, so both the id and the name agree and only a comparison of the
    // pointers can tell the two authors apart.
    const auto sameIdOtherObject = std::make_shared<ChatUser>(*user);
    ChatMessage a;
    a.user = user;
    a.text = QStringLiteral("hi");
    a.createdAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    ChatMedia media;
    media.fileName = QStringLiteral("f.pdf");
    media.progress = 0.1;
    a.medias = QList<ChatMedia> { media };
    ChatMessage b = a;
    EXPECT_EQ(a, b);
    b.user = sameIdOtherObject;
    EXPECT_NE(a, b);
    // Puts the shared author back so that only media can differ. The write through the list then
    // detaches b's copy, and a keeps its progress of 0.1.
    b = a;
    (*b.medias)[0].progress = 0.2;
    EXPECT_NE(a, b);
}

TEST(ChatMessage, AutoclosedOnlyWhenTheFlagIsTrue)
{
    ChatMessage message;
    EXPECT_FALSE(message.isAutoclosed());
    message.customProperties = Json { { "isAutoclosed", false } };
    EXPECT_FALSE(message.isAutoclosed());
    // The text "true" does not count; the value has to be a JSON boolean.
    message.customProperties = Json { { "isAutoclosed", "true" } };
    EXPECT_FALSE(message.isAutoclosed());
    message.customProperties = Json { { "isAutoclosed", true }, { "id", "12" } };
    EXPECT_TRUE(message.isAutoclosed());
}

TEST(ChatMessage, MapFormsHaveTheirKeysInOrder)
{
    const auto user = std::make_shared<ChatUser>(ChatUser { QStringLiteral("7"), QStringLiteral("Ann") });
    ChatMessage message;
    message.user = user;
    message.text = QStringLiteral("x");
    // The explicit UTC zone keeps the expected createdAt text the same on any machine.
    message.createdAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0), QTimeZone::utc());
    message.medias = QList<ChatMedia> { ChatMedia::gif(QStringLiteral("https://example.com/a.gif")) };
    const Json json = message.toJson();
    std::vector<std::string> keys;
    for (const auto &item : json.items())
        keys.push_back(item.key());
    // A vector comparison also checks the order. The last four keys are expected although the test
    // never sets those fields, so unset fields are still written.
    EXPECT_EQ(keys,
        (std::vector<std::string> {
            "user", "createdAt", "text", "medias", "quickReplies", "customProperties", "mentions", "replyTo" }));
    EXPECT_EQ(json["createdAt"], "2026-12-01T10:00:00.000Z");
    EXPECT_EQ(json["user"]["id"], "7");
    const Json &media = json["medias"][0];
    EXPECT_EQ(media["type"], "MediaType.image");
    EXPECT_EQ(media["fileName"], "GIF");
    EXPECT_EQ(media["isUploading"], false);
    EXPECT_TRUE(media["uploadedDate"].is_null());
}

// A time is converted once from the message's own zone: a UTC time moves to
// local time, a local time stays as it is (no second shift by the offset).
TEST(ChatMessage, LocalTimeIsConvertedOnceFromTheMessagesZone)
{
    // The expected texts hold only for this zone, two hours ahead of UTC in December and three in
    // July, so the test stops here in any other.
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Kyiv"));
    struct Case {
        const char *label;
        QDateTime createdAt;
        QString shown;
    };
    // For the offset row, 10:05 at +05:00 is 05:05 UTC, which is 07:05 in Kyiv in winter.
    const std::vector<Case> cases = {
        { "utc", QDateTime(QDate(2026, 12, 14), QTime(10, 5), QTimeZone::utc()), QStringLiteral("12:05") },
        { "local", QDateTime(QDate(2026, 12, 14), QTime(10, 5)), QStringLiteral("10:05") },
        { "offset +05:00", QDateTime(QDate(2026, 12, 14), QTime(10, 5), QTimeZone(5 * 3600)), QStringLiteral("07:05") },
        { "summer utc", QDateTime(QDate(2026, 7, 1), QTime(10, 5), QTimeZone::utc()), QStringLiteral("13:05") },
    };
    for (const Case &c : cases) {
        ChatMessage message;
        message.createdAt = c.createdAt;
        EXPECT_EQ(message.localCreatedAt().toString(QStringLiteral("HH:mm")), c.shown) << c.label;
    }
}
