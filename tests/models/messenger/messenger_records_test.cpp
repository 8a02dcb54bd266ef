/*
 * Checks how messenger records are read from the service's JSON and written back. Most tests take
 * a valid sample, change one key and read it again; failureOf() turns a refused read into its
 * error text, and an empty text means the read succeeded. The golden tests send whole fixtures
 * through reading and writing and compare the text, so they break when a key is lost or written in
 * another form. Later groups cover defaults, edge cases, media updates from events and the shell
 * of an outgoing message. The samples are returned by value, so a test can change its own copy
 * freely.
 */
#include "../service_records/service_fixture.h"
#include "models/messenger_dialog.h"
#include "models/messenger_dialog_chat.h"
#include "models/messenger_wss_dialog_chat.h"
#include "models/messenger_wss_media_error.h"
#include "models/messenger_wss_media_uploaded.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <ctime>

using namespace telvana;
using namespace telvana::test;

namespace
{

// A complete message that reads without failure. Tests rely on its values: the one about system
// messages expects the id "77" back, and it needs system to be false here, or the message would be
// dropped.
Json aMessage()
{
    return Json::parse(R"({"message_id": "77", "text": "Hi", "system": false, "auto_closed": false,
        "timestamp": {"date": "2026-12-14 09:12:03.000000", "timezone_type": 3, "timezone": "Europe/Kyiv"},
        "direction": 1, "media": null, "error": null, "dialog_session_id": "s1"})");
}

Json aDialog()
{
    return serviceFixture("messenger_opened_dialogs.json")[0];
}

// The item is already finished, as status 1 reads as success. A test that needs a pending item has
// to set the status to 0 itself, because an update passes over items that are uploaded.
Json aMedia()
{
    return Json::parse(R"({"id": "m1", "file_name": "a.png", "file_type": "image", "mime_type": "image/png",
        "size": 10, "status": 1, "thumbnail": true})");
}

} // namespace

// ---- golden answers round trip, byte for byte

TEST(MessengerGolden, HistoryPageRoundTrips)
{
    const Json answer = serviceFixture("messenger_history_page.json");
    const auto chat = MessengerDialogChat::fromJson(answer, "dlg-40210");
    // Reading drops system messages, so the fixture must not hold one: it could not be written
    // back and the text comparison below would fail.
    EXPECT_EQ(chat.messages.size(), 25);
    EXPECT_EQ(chat.dialogId, "dlg-40210");
    EXPECT_EQ(fixtureForm(chat.toJson()), fixtureText("messenger_history_page.json"));
}

TEST(MessengerGolden, DialogListRoundTrips)
{
    const Json answer = serviceFixture("messenger_opened_dialogs.json");
    const auto dialogs = json::readList<MessengerDialog>(answer, MessengerDialog::fromJson);
    ASSERT_EQ(dialogs.size(), 10);
    // The list is rebuilt dialog by dialog in the order read, so a lost or moved dialog shows up
    // as a text difference.
    Json back = Json::array();
    for (const auto &d : dialogs)
        back.push_back(d.toJson());
    EXPECT_EQ(fixtureForm(back), fixtureText("messenger_opened_dialogs.json"));
}

TEST(MessengerGolden, EventPayloadsRoundTrip)
{
    // The new-message event carries the payload under "text".
    const Json newMessage = serviceFixture("events_message_from_vrok.json");
    // Replaces the payload alone and leaves the rest of the event as the fixture has it, so a
    // difference can come just from reading or writing the payload.
    Json event = newMessage;
    event["text"] = MessengerWSSDialogChat::fromJson(newMessage["text"]).toJson();
    EXPECT_EQ(fixtureForm(event), fixtureText("events_message_from_vrok.json"));

    // The two media events are compared with the raw bytes of the file. This holds while the files
    // use a two-space indent, end in one newline and keep the keys in the order in which toJson()
    // writes them.
    const QByteArray uploaded = serviceFixtureBytes("events_message_media_uploaded.json");
    EXPECT_EQ(
        MessengerWSSMediaUploaded::fromJson(json::parse(uploaded)).toJson().dump(2) + "\n", uploaded.toStdString());

    const QByteArray failed = serviceFixtureBytes("events_message_media_download_fail.json");
    EXPECT_EQ(MessengerWSSMediaError::fromJson(json::parse(failed)).toJson().dump(2) + "\n", failed.toStdString());
}

// ---- required keys: wrong type, null and missing fail with the key's name

struct RequiredCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    // Reads the JSON and throws the record away; just success or failure counts.
    std::function<void(const Json &)> read;
    // A function rather than a stored value, so each check starts from a new sample and no change
    // carries over to the next one.
    std::function<Json()> sample;
    const char *key;
    Json badValue;
};

class MessengerRequiredKeys : public ::testing::TestWithParam<RequiredCase>
{
};

// Proves first that the untouched sample reads, since otherwise a failure below could come from
// some other key. Then tries the wrong type, null and no key at all, and expects a refusal each
// time.
TEST_P(MessengerRequiredKeys, WrongTypeNullAndMissingFailNamingTheKey)
{
    const auto &c = GetParam();
    ASSERT_EQ(failureOf([&] { c.read(c.sample()); }), "") << "sample must read";
    for (const Json &bad : { c.badValue, Json(nullptr), missing() }) {
        const std::string error = failureOf([&] { c.read(with(c.sample(), c.key, bad)); });
        // With start position 0, rfind() can match at the beginning alone, so this is a
        // starts-with test. The colon matters: for the key "phone", an error about "phones:" would
        // not pass.
        EXPECT_EQ(error.rfind(std::string(c.key) + ":", 0), 0u) << c.key << " with " << bad.dump() << ": " << error;
    }
}

const auto readDialog = [](const Json &j) { MessengerDialog::fromJson(j); };
const auto readMessage = [](const Json &j) { MessengerDialogChatMessage::fromJson(j); };
// The page reader needs a dialog id besides the JSON. Its text does not matter here, as the checks
// look at the error alone.
const auto readChat = [](const Json &j) { MessengerDialogChat::fromJson(j, "d"); };
const auto readUploaded = [](const Json &j) { MessengerWSSMediaUploaded::fromJson(j); };
const auto readMediaError = [](const Json &j) { MessengerWSSMediaError::fromJson(j); };
const auto readNewMessage = [](const Json &j) { MessengerWSSDialogChat::fromJson(j); };

Json aChat()
{
    return serviceFixture("messenger_history_page.json");
}
Json anUpload()
{
    return serviceFixture("events_message_media_uploaded.json");
}
Json aMediaError()
{
    return serviceFixture("events_message_media_download_fail.json");
}
Json aNewMessage()
{
    return serviceFixture("events_message_from_vrok.json")["text"];
}

// Near misses show that values are not converted: the text "false" and the number 0 are both
// refused as booleans, and a phone number written as a JSON number is refused as text. For
// lastMessage a single message object is refused, because the event carries a list. The lambda at
// the end names each test after the first field of its case.
INSTANTIATE_TEST_SUITE_P(Records, MessengerRequiredKeys,
    ::testing::Values(RequiredCase { "dialog_id", readDialog, aDialog, "id", 40210 },
        RequiredCase { "dialog_external_chat_id", readDialog, aDialog, "external_chat_id", 5 },
        RequiredCase { "dialog_userName", readDialog, aDialog, "userName", true },
        RequiredCase { "dialog_integrationName", readDialog, aDialog, "integrationName", Json::array() },
        RequiredCase { "dialog_googleClientId", readDialog, aDialog, "googleClientId", 1 },
        RequiredCase { "dialog_fio", readDialog, aDialog, "fio", Json::object() },
        RequiredCase { "dialog_phone", readDialog, aDialog, "phone", 380671234567LL },
        RequiredCase { "message_system", readMessage, aMessage, "system", "false" },
        RequiredCase { "message_timestamp", readMessage, aMessage, "timestamp", "2026-12-14" },
        RequiredCase { "chat_messages", readChat, aChat, "messages", Json::object() },
        RequiredCase { "chat_client", readChat, aChat, "client", 5 },
        RequiredCase { "chat_fio", readChat, aChat, "fio", false },
        RequiredCase { "chat_phone", readChat, aChat, "phone", 380671234567LL },
        RequiredCase { "chat_needIntroduce", readChat, aChat, "needIntroduce", 0 },
        RequiredCase { "chat_isLastMessages", readChat, aChat, "isLastMessages", "true" },
        RequiredCase { "new_message_dialog_id", readNewMessage, aNewMessage, "dialog_id", 1 },
        RequiredCase { "new_message_lastMessage", readNewMessage, aNewMessage, "lastMessage", aMessage() },
        RequiredCase { "new_message_client", readNewMessage, aNewMessage, "client", 1 },
        RequiredCase { "uploaded_id", readUploaded, anUpload, "id", 1 },
        RequiredCase { "uploaded_dialog_id", readUploaded, anUpload, "dialog_id", 1 },
        RequiredCase { "uploaded_eventid", readUploaded, anUpload, "eventid", 1 },
        RequiredCase { "uploaded_type", readUploaded, anUpload, "type", 1 },
        RequiredCase { "uploaded_meta", readUploaded, anUpload, "meta", "{}" },
        RequiredCase { "media_error_id", readMediaError, aMediaError, "id", 1 },
        RequiredCase { "media_error_dialog_id", readMediaError, aMediaError, "dialog_id", 1 },
        RequiredCase { "media_error_eventid", readMediaError, aMediaError, "eventid", 1 },
        RequiredCase { "media_error_type", readMediaError, aMediaError, "type", 1 },
        RequiredCase { "media_error_file_name", readMediaError, aMediaError, "file_name", 1 }),
    [](const auto &info) { return std::string(info.param.name); });

// An error inside a nested record carries the path from the root: object keys are joined by dots,
// and list positions stand in brackets, counted from 0.
TEST(MessengerRequired, NestedKeysAreNamedWithTheirPath)
{
    Json upload = anUpload();
    // The event's size must be an integer, so 1.5 fails. A media item inside a message takes
    // fractions too, which is why the last check of this test says "expected number".
    upload["meta"]["size"] = 1.5;
    EXPECT_EQ(
        failureOf([&] { MessengerWSSMediaUploaded::fromJson(upload); }), "meta.size: expected integer, got float");
    upload = anUpload();
    upload["meta"].erase("thumbnail");
    EXPECT_EQ(failureOf([&] { MessengerWSSMediaUploaded::fromJson(upload); }), "meta.thumbnail: missing");

    Json chat = aChat();
    chat["messages"][7]["timestamp"]["timezone_type"] = "3";
    EXPECT_EQ(failureOf([&] { MessengerDialogChat::fromJson(chat, "d"); }),
        "messages[7].timestamp.timezone_type: expected integer, got string");
    chat = aChat();
    chat["messages"][4]["media"][1]["size"] = "big";
    EXPECT_EQ(failureOf([&] { MessengerDialogChat::fromJson(chat, "d"); }),
        "messages[4].media[1].size: expected number, got string");
}

TEST(MessengerRequired, NonObjectsAreRefused)
{
    // The empty array matters as much as the scalars, since a plain key lookup could take it for a
    // record without keys. fromMap() has no required key that would catch this, so it has to
    // insist on an object itself.
    for (const Json &bad : { Json(nullptr), Json(3), Json("x"), Json::array() }) {
        EXPECT_NE(failureOf([&] { MessengerDialog::fromJson(bad); }), "");
        EXPECT_NE(failureOf([&] { MessengerDialogChatMessage::fromJson(bad); }), "");
        EXPECT_NE(failureOf([&] { MessengerDialogChat::fromJson(bad, "d"); }), "");
        EXPECT_NE(failureOf([&] { MessengerDialogMedia::fromMap(bad); }), "");
        EXPECT_NE(failureOf([&] { MessengerWSSDialogChat::fromJson(bad); }), "");
        EXPECT_NE(failureOf([&] { MessengerWSSMediaUploaded::fromJson(bad); }), "");
        EXPECT_NE(failureOf([&] { MessengerWSSMediaError::fromJson(bad); }), "");
    }
}

// ---- optional keys and their defaults

TEST(MessengerDefaults, DialogOptionalKeysMissing)
{
    // All five optional keys are removed at once. Reading must still work, with a fixed phrase for
    // the text, the client as the direction and no value for the rest.
    Json j = aDialog();
    for (const char *key :
        { "lastMessage", "lastMessageMediaType", "direction", "transferredByFio", "lastMessageTime" })
        j.erase(key);
    const auto d = MessengerDialog::fromJson(j);
    EXPECT_EQ(d.lastMessage, "This is not text message");
    EXPECT_FALSE(d.lastMessageMediaType);
    EXPECT_EQ(d.direction, MessengerDialogChatMessageDirection::fromClient);
    EXPECT_FALSE(d.transferredByFio);
    EXPECT_FALSE(d.lastMessageTime);
}

TEST(MessengerDefaults, LastMessageEmptyOrNullReadsTheTranslatedPhrase)
{
    // Null and the empty string count as no text, just like a missing key.
    for (const Json &value : { Json(""), Json(nullptr) })
        EXPECT_EQ(
            MessengerDialog::fromJson(with(aDialog(), "lastMessage", value)).lastMessage, "This is not text message");
    // Optional does not mean untyped: a number is still refused.
    EXPECT_NE(failureOf([] { MessengerDialog::fromJson(with(aDialog(), "lastMessage", 5)); }), "");
}

TEST(MessengerDefaults, MessageOptionalKeysMissing)
{
    Json j = aMessage();
    for (const char *key : { "message_id", "text", "auto_closed", "direction", "media", "error", "dialog_session_id" })
        j.erase(key);
    const auto m = MessengerDialogChatMessage::fromJson(j);
    // The id is the text form of the JSON value, so a missing id becomes the word "null", not an
    // empty string. Messages without an id therefore share the same one.
    EXPECT_EQ(m.id, "null");
    EXPECT_EQ(m.text, "This is not text message");
    EXPECT_FALSE(m.autoClosed);
    EXPECT_EQ(m.direction, MessengerDialogChatMessageDirection::fromClient);
    EXPECT_FALSE(m.media);
    EXPECT_FALSE(m.error);
    EXPECT_EQ(m.dialogSessionId, "");
}

TEST(MessengerDefaults, MessageIdIsTheTextFormOfTheValue)
{
    // Numbers and strings both end up as text: 918301 gives "918301", and "abc" is kept without
    // quotes. An object is refused.
    EXPECT_EQ(MessengerDialogChatMessage::fromJson(with(aMessage(), "message_id", 918301)).id, "918301");
    EXPECT_EQ(MessengerDialogChatMessage::fromJson(with(aMessage(), "message_id", "abc")).id, "abc");
    EXPECT_NE(
        failureOf([] { MessengerDialogChatMessage::fromJson(with(aMessage(), "message_id", Json::object())); }), "");
}

TEST(MessengerDefaults, EmptyTextWithMediaReadsEmpty)
{
    // Whether empty text is replaced depends on the media: with one item the text stays empty,
    // without media it becomes the phrase.
    Json j = with(aMessage(), "text", "");
    j["media"] = Json::array({ aMedia() });
    EXPECT_EQ(MessengerDialogChatMessage::fromJson(j).text, "");
    EXPECT_EQ(MessengerDialogChatMessage::fromJson(with(aMessage(), "text", "")).text, "This is not text message");
}

TEST(MessengerDefaults, MediaOptionalKeysMissing)
{
    // An empty object is enough, so a media item has no required keys. A missing MIME type reads
    // as the file kind with the subtype "null".
    const auto media = MessengerDialogMedia::fromMap(Json::object());
    EXPECT_EQ(media.id, "");
    EXPECT_EQ(media.fileName, "");
    EXPECT_EQ(media.fileType, "file");
    EXPECT_EQ(media.mimeType, (MessengerMimeType { MediaType::file, "null" }));
    EXPECT_EQ(media.size, 0);
    EXPECT_EQ(media.status, 0);
    EXPECT_FALSE(media.thumbnail);
}

TEST(MessengerDefaults, SmsNumberIsOptional)
{
    EXPECT_FALSE(MessengerDialogChat::fromJson(with(aChat(), "smsNumber", missing()), "d").smsNumber);
    EXPECT_EQ(MessengerDialogChat::fromJson(with(aChat(), "smsNumber", "+14155550100"), "d").smsNumber, "+14155550100");
}

TEST(MessengerDefaults, UploadedFileNameIsOptionalAndDecoded)
{
    // A missing name reads as empty, unlike a missing meta.thumbnail, which fails. A given name is
    // percent-decoded, so %20 becomes a space.
    Json j = anUpload();
    j["meta"].erase("file_name");
    EXPECT_EQ(MessengerWSSMediaUploaded::fromJson(j).fileName, "");
    j["meta"]["file_name"] = "price%20list.png";
    EXPECT_EQ(MessengerWSSMediaUploaded::fromJson(j).fileName, "price list.png");
}

// ---- edge cases

struct DirectionCase {
    Json value;
    MessengerDialogChatMessageDirection expected;
};

TEST(MessengerEdges, DirectionReadsByTextForm)
{
    using D = MessengerDialogChatMessageDirection;
    // The value counts by its printed form: the string "0" and the integer 0 both print as 0 and
    // mean the manager. 0.0 prints with its fraction, false as a word, and " 0" keeps its space,
    // so none of these match and the message counts as the client's, as it does for null or a
    // missing key.
    const DirectionCase cases[] = { { "0", D::fromManager }, { 0, D::fromManager }, { 1, D::fromClient },
        { "1", D::fromClient }, { nullptr, D::fromClient }, { missing(), D::fromClient }, { 0.0, D::fromClient },
        { false, D::fromClient }, { " 0", D::fromClient } };
    for (const auto &c : cases) {
        // Dialogs and messages must follow the same rule, so each case runs through both readers.
        EXPECT_EQ(MessengerDialog::fromJson(with(aDialog(), "direction", c.value)).direction, c.expected) << c.value;
        EXPECT_EQ(MessengerDialogChatMessage::fromJson(with(aMessage(), "direction", c.value)).direction, c.expected)
            << c.value;
    }
}

TEST(MessengerEdges, LastMessageTimeIsLocalTimeOfUnixSeconds)
{
    // 1700000000 seconds after the epoch is 2023-11-14 22:13:20 UTC. The result is in local time;
    // toUTC() brings it to the form of the expected value, whatever zone the machine is in.
    const auto d = MessengerDialog::fromJson(with(aDialog(), "lastMessageTime", 1700000000));
    ASSERT_TRUE(d.lastMessageTime);
    EXPECT_EQ(d.lastMessageTime->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(d.lastMessageTime->toUTC(), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
    EXPECT_FALSE(MessengerDialog::fromJson(with(aDialog(), "lastMessageTime", nullptr)).lastMessageTime);
    EXPECT_EQ(failureOf([] { MessengerDialog::fromJson(with(aDialog(), "lastMessageTime", 1700000000.5)); }),
        "lastMessageTime: expected integer, got float");
    // The largest 64-bit integer is a valid JSON integer, but as seconds it is far beyond what a
    // 64-bit count of milliseconds can hold. It has to be refused, not wrapped round to some other
    // date.
    EXPECT_EQ(failureOf([] { MessengerDialog::fromJson(with(aDialog(), "lastMessageTime", 9223372036854775807LL)); }),
        "lastMessageTime: time out of range");
}

struct FileTypeCase {
    Json fileType;
    const char *fileName;
    const char *expected;
};

TEST(MessengerEdges, GifFilesAreImagesOnlyWhenSentAsFiles)
{
    // The ending of the name counts just when the type is "file", given or by default. Funny.GIF
    // without a type becomes an image, in spite of the capitals, while clip.gif sent as "video"
    // keeps its type.
    const FileTypeCase cases[]
        = { { missing(), "Funny.GIF", "image" }, { "file", "cat.gif", "image" }, { "video", "clip.gif", "video" },
              { missing(), "notes.txt", "file" }, { "audio", "a.ogg", "audio" }, { missing(), "", "file" } };
    for (const auto &c : cases) {
        Json j = with(aMedia(), "file_type", c.fileType);
        j["file_name"] = c.fileName;
        EXPECT_EQ(MessengerDialogMedia::fromMap(j).fileType, c.expected) << c.fileName;
    }
    // Both keys are left out here, so the check of the ending has to cope with no name at all.
    Json noName = with(with(aMedia(), "file_type", missing()), "file_name", missing());
    EXPECT_EQ(MessengerDialogMedia::fromMap(noName).fileType, "file");
}

struct MimeCase {
    Json value;
    MediaType type;
    const char *subtype;
};

TEST(MessengerEdges, MimeTypeRule)
{
    // The text is split at the slashes and the first two parts are used, so video/mp4/extra gives
    // video and mp4. A first part without a kind of its own, as in application/pdf or /x, becomes
    // the file kind but keeps the subtype. Without a slash the whole value falls back to file and
    // "null", even for "image".
    const MimeCase cases[] = { { "image/png", MediaType::image, "png" }, { "application/pdf", MediaType::file, "pdf" },
        { missing(), MediaType::file, "null" }, { "image", MediaType::file, "null" },
        { "video/mp4/extra", MediaType::video, "mp4" }, { "text/plain", MediaType::text, "plain" },
        { "audio/ogg", MediaType::audio, "ogg" }, { "/x", MediaType::file, "x" } };
    for (const auto &c : cases)
        EXPECT_EQ(MessengerDialogMedia::fromMap(with(aMedia(), "mime_type", c.value)).mimeType,
            (MessengerMimeType { c.type, c.subtype }))
            << c.value;
}

TEST(MessengerEdges, FileNamesArePercentDecodedWhenTheyDecode)
{
    // The raw name is kept when decoding fails. A percent sign needs two hex digits after it,
    // which 100%.pdf, a%zz.txt and end%2 lack, and the decoded bytes must be valid UTF-8, which a
    // lone FF is not. A plus sign does not become a space.
    const std::pair<const char *, const char *> cases[] = { { "my%20file.pdf", "my file.pdf" },
        { "100%.pdf", "100%.pdf" }, { "a%zz.txt", "a%zz.txt" }, { "a+b.txt", "a+b.txt" },
        { "%D0%A4%D0%BE%D1%82%D0%BE.jpg", "Фото.jpg" }, { "bad%FF.txt", "bad%FF.txt" }, { "end%2", "end%2" } };
    for (const auto &[raw, expected] : cases)
        EXPECT_EQ(MessengerDialogMedia::fromMap(with(aMedia(), "file_name", raw)).fileName, QString::fromUtf8(expected))
            << raw;
}

TEST(MessengerEdges, StatusNumbers)
{
    // 0, 1 and -3 have meanings of their own, and the other whole numbers tried here read as an
    // error. Fractions are cut off first, so 1.9 becomes 1 and counts as success.
    const std::pair<Json, MediaStatus> cases[] = { { 0, MediaStatus::processing }, { 1, MediaStatus::success },
        { -3, MediaStatus::cancelled }, { 2, MediaStatus::error }, { -1, MediaStatus::error },
        { -2, MediaStatus::error }, { 1.9, MediaStatus::success } };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(MessengerDialogMedia::fromMap(with(aMedia(), "status", value)).mediaStatus(), expected) << value;
    // Sizes are cut in the same way. 1e300 fits no integer type, and converting it in C++ would be
    // undefined, so it must be refused beforehand.
    EXPECT_EQ(MessengerDialogMedia::fromMap(with(aMedia(), "size", 1024.75)).size, 1024);
    EXPECT_EQ(
        failureOf([] { MessengerDialogMedia::fromMap(with(aMedia(), "size", 1e300)); }), "size: number out of range");
}

TEST(MessengerEdges, ServerErrorTextsAreComparedExactly)
{
    // A match needs the full text: one trailing space after "Media timed out" already gives
    // unknown. If the service changed its wording, messages would still read, but their errors
    // would turn into unknown.
    const std::pair<const char *, MessengerMessageError> cases[]
        = { { "Uploaded file is too big", MessengerMessageError::tooBigFile },
              { "Unsupported media extension error", MessengerMessageError::unsupportedFileExtension },
              { "Media already loaded or timed out", MessengerMessageError::expiredUrl },
              { "Media timed out", MessengerMessageError::expiredUrl },
              { "Error opening file", MessengerMessageError::cantOpen },
              { "Media timed out ", MessengerMessageError::unknown }, { "", MessengerMessageError::unknown } };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(MessengerDialogChatMessage::fromJson(with(aMessage(), "error", text)).error, expected) << text;
    EXPECT_NE(failureOf([] { MessengerDialogChatMessage::fromJson(with(aMessage(), "error", 3)); }), "");
}

TEST(MessengerEdges, SystemMessagesAreDropped)
{
    // The middle one of three is a system message, so "78" moves from position 2 to 1. Positions
    // in the record need not match those in the answer.
    Json page = aChat();
    page["messages"]
        = Json::array({ aMessage(), with(aMessage(), "system", true), with(aMessage(), "message_id", "78") });
    const auto chat = MessengerDialogChat::fromJson(page, "d");
    ASSERT_EQ(chat.messages.size(), 2);
    EXPECT_EQ(chat.messages[0].id, "77");
    EXPECT_EQ(chat.messages[1].id, "78");

    // The event's list follows the same rule and can leave a record without messages, so code that
    // uses it cannot count on a first one.
    Json event = aNewMessage();
    event["lastMessage"] = Json::array({ with(aMessage(), "system", true) });
    EXPECT_TRUE(MessengerWSSDialogChat::fromJson(event).messages.isEmpty());
}

TEST(MessengerEdges, OneBadMessageFailsThePage)
{
    Json page = aChat();
    // Index 24 is the last of the 25 messages. The reader does not skip what it cannot read: the
    // 24 good messages are given up with it.
    page["messages"][24].erase("system");
    EXPECT_EQ(failureOf([&] { MessengerDialogChat::fromJson(page, "d"); }), "messages[24].system: missing");
}

TEST(MessengerEdges, MessageEqualityIgnoresSessionAndTreatsAbsentAsEmpty)
{
    // The session id takes no part in the comparison, and absent media equals an empty list. An
    // error set on one side makes the messages differ.
    auto a = MessengerDialogChatMessage::fromJson(aMessage());
    auto b = a;
    b.dialogSessionId = "other";
    EXPECT_EQ(a, b);
    b.media = QList<MessengerDialogMedia> {};
    EXPECT_EQ(a, b);
    b.error = MessengerMessageError::unknown;
    EXPECT_NE(a, b);
}

TEST(MessengerEdges, ClientNamePrefersFio)
{
    auto chat = MessengerDialogChat::fromJson(aChat(), "d");
    EXPECT_EQ(chat.clientName(), QString::fromUtf8("Оксана Петренко"));
    // An empty fio is not returned as the name; clientName() falls back to another text.
    chat.fio.clear();
    EXPECT_EQ(chat.clientName(), "Telegram client 5531029");
}

TEST(MessengerEdges, DialogChannelFlags)
{
    // Names are compared with their case, so "telnyx" is an SMS channel and "Telnyx" is not. Both
    // give the unknown integration, so integration() alone cannot tell an SMS channel from an
    // unrecognised one; isSmsMessengerDialog() can.
    const std::tuple<const char *, bool, bool, MessengerIntegrations> cases[]
        = { { "chat", true, false, MessengerIntegrations::chat },
              { "telnyx", false, true, MessengerIntegrations::unknown },
              { "turbosms", false, true, MessengerIntegrations::unknown },
              { "Telnyx", false, false, MessengerIntegrations::unknown },
              { "facebookMessenger", false, false, MessengerIntegrations::messenger } };
    for (const auto &[name, isChat, isSms, integration] : cases) {
        const auto d = MessengerDialog::fromJson(with(aDialog(), "integrationName", name));
        EXPECT_EQ(d.isChat(), isChat) << name;
        EXPECT_EQ(d.isSmsMessengerDialog(), isSms) << name;
        EXPECT_EQ(d.integration(), integration) << name;
    }
}

// ---- media updates from the events channel

TEST(MessengerMediaUpdate, ReplacesPendingItemsAndRemembersTheLastUpdatedMessage)
{
    const auto chat = MessengerDialogChat::fromJson(aChat(), "dlg-40210");
    // Message 13 holds md-71c009 in processing.
    auto uploaded = MessengerDialogMedia::fromMap(aMedia());
    // Updates are matched by media id, so the sample takes over the id of the pending item.
    uploaded.id = "md-71c009";
    // The call returns a changed copy of the chat together with the updated message. The caller
    // has to keep result.chat, as the chat it was called on stays as it was.
    const auto result = chat.updateMessageMediaIfNeeded(uploaded);
    ASSERT_TRUE(result.updatedMessage);
    EXPECT_EQ(result.updatedMessage->id, "918313");
    EXPECT_EQ(result.updatedMessage->media->first(), uploaded);
    EXPECT_EQ(result.chat.messages[13].media->first(), uploaded);
    EXPECT_EQ(chat.messages[13].media->first().status, 0) << "the old chat is unchanged";
}

TEST(MessengerMediaUpdate, NoMatchOrAlreadyUploadedReplacesNothing)
{
    const auto chat = MessengerDialogChat::fromJson(aChat(), "dlg-40210");
    auto other = MessengerDialogMedia::fromMap(aMedia());
    other.id = "nobody-has-it";
    auto result = chat.updateMessageMediaIfNeeded(other);
    EXPECT_FALSE(result.updatedMessage);
    EXPECT_EQ(result.chat, chat);

    auto done = MessengerDialogMedia::fromMap(aMedia());
    done.id = "md-5a1f0c"; // already status 1
    // The size marks this copy, so a replacement would show when the chats are compared.
    done.size = 1;
    result = chat.updateMessageMediaIfNeeded(done);
    EXPECT_FALSE(result.updatedMessage);
    EXPECT_EQ(result.chat, chat);
}

TEST(MessengerMediaUpdate, SeveralMatchesLastOneWins)
{
    Json page = aChat();
    // Messages 1 and 3 hold a pending item with the same id as the update. Message 2 has an empty
    // media list, which the search must get past.
    Json pending = with(aMedia(), "status", 0);
    page["messages"] = Json::array();
    for (const char *id : { "1", "2", "3" }) {
        Json m = with(aMessage(), "message_id", id);
        // The id is a char pointer, so it becomes a std::string first; comparing bare pointers
        // would compare addresses.
        m["media"] = std::string(id) == "2" ? Json::array() : Json::array({ pending });
        page["messages"].push_back(m);
    }
    const auto chat = MessengerDialogChat::fromJson(page, "d");
    const auto result = chat.updateMessageMediaIfNeeded(MessengerDialogMedia::fromMap(aMedia()));
    ASSERT_TRUE(result.updatedMessage);
    // Both pending items are replaced, but the result can name just one message, and the later "3"
    // wins over "1". The check on messages[0] proves that the earlier match was replaced too.
    EXPECT_EQ(result.updatedMessage->id, "3");
    EXPECT_EQ(result.chat.messages[0].media->first().status, 1);
}

TEST(MessengerMediaUpdate, FromMediaEvent)
{
    const auto event = MessengerWSSMediaUploaded::fromJson(anUpload());
    // An upload event becomes a finished item with status success, ready to be passed to
    // updateMessageMediaIfNeeded().
    const auto media = MessengerDialogMedia::fromMediaEvent(event);
    EXPECT_EQ(media.id, "md-91bd07");
    EXPECT_EQ(media.fileName, "price list.png");
    EXPECT_EQ(media.fileType, "image");
    EXPECT_EQ(media.mimeType, (MessengerMimeType { MediaType::image, "png" }));
    EXPECT_EQ(media.size, 204817);
    EXPECT_EQ(media.mediaStatus(), MediaStatus::success);
    EXPECT_TRUE(media.thumbnail);
    EXPECT_EQ(media.toString(),
        "MessengerDialogChatMedia(id: md-91bd07, fileName: price list.png, fileType: image, "
        "mimeType: image/png, size: 204817, status: 1, thumbnail: true)");
}

// ---- the local shell of an outgoing message

TEST(MessengerTemplate, ShellOfAnOutgoingMessage)
{
    // The offset of two hours makes the conversion visible: 09:30:05.120 here is 07:30:05.120 in
    // UTC. With an offset of 0, a stamp wrongly written in local time would go unnoticed.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 30, 5, 120), Qt::OffsetFromUTC, 2 * 3600);
    const auto m = MessengerDialogChatMessage::templateMessage(now);
    // The id has to be a version 4 UUID in lower case without braces: the third group starts with
    // 4 and the fourth with 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(m.id)
                    .hasMatch())
        << m.id.toStdString();
    EXPECT_EQ(m.text, "");
    EXPECT_FALSE(m.system);
    EXPECT_FALSE(m.autoClosed);
    EXPECT_EQ(m.direction, MessengerDialogChatMessageDirection::fromManager);
    EXPECT_FALSE(m.media);
    EXPECT_FALSE(m.error);
    // Written as the service writes its stamps: UTC wall-clock time.
    EXPECT_EQ(m.timestamp.date, "2026-12-14T07:30:05.120");
    EXPECT_EQ(m.timestamp.timezoneType, 3);
    EXPECT_EQ(m.timestamp.timezone, "UTC");
    // Reading the stamp back must give the same moment, milliseconds included.
    EXPECT_EQ(MessengerDialogChatMessageTimestamp::instant(m.timestamp.date), now);
    // Even for the same time, a second call makes a new id, so two outgoing messages can be told
    // apart.
    EXPECT_NE(MessengerDialogChatMessage::templateMessage(now).id, m.id);
}
