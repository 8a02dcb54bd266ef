/*
 * Checks the messenger channel records and the rules tied to each channel. Templates, SMS numbers
 * and active integrations are read from fixture answers, written back and compared as text; small
 * literal documents then lose or change one key at a time to check the errors. The later tests
 * call free and static functions directly: channel names, size limits, allowed extensions, picker
 * titles and the phone number request. Those limits feed several expectations, so changing one
 * means updating the byte table, the readable sizes and the titles together.
 */
#include "../service_records/service_fixture.h"
#include "models/attachments_type.h"
#include "models/dialog_template_response.h"
#include "models/messenger_integrations.h"
#include "models/request_phone_number_options.h"
#include "models/sms_messenger_integration.h"
#include "models/sms_messenger_number.h"

using namespace telvana;
using namespace telvana::test;

// ---- golden answers

TEST(MessengerChannelGolden, TemplatesRoundTrip)
{
    const Json answer = serviceFixture("messenger_templates.json");
    const auto templates = DialogTemplateResponse::fromJson(answer);
    // An assertion, not an expectation, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(templates.templates.size(), 3);
    EXPECT_FALSE(templates.templates[2].name);
    EXPECT_TRUE(templates.templates[0].texts[0].default_);
    EXPECT_EQ(fixtureForm(templates.toJson()), fixtureText("messenger_templates.json"));
}

TEST(MessengerChannelGolden, SmsNumbersRoundTrip)
{
    const Json answer = serviceFixture("messenger_sms_numbers.json");
    // Records are appended in reading order, so the text comparison also fails if an entry is
    // dropped or moved.
    Json back = Json::array();
    for (const auto &n : json::readList<SMSMessengerNumber>(answer, SMSMessengerNumber::fromJson))
        back.push_back(n.toJson());
    EXPECT_EQ(fixtureForm(back), fixtureText("messenger_sms_numbers.json"));
}

TEST(MessengerChannelGolden, ActiveIntegrationsReadTheirTwoKeys)
{
    const Json answer = serviceFixture("messenger_active_integrations.json");
    for (const Json &entry : answer) {
        // The key is erased from a copy, since the fixture entry is const. What remains must match
        // the written record exactly, so an extra key in the fixture would fail here.
        Json expected = entry;
        expected.erase("isEnabled"); // the provider's filter reads it, the record does not
        EXPECT_EQ(printed(SMSMessengerIntegration::fromJson(entry).toJson()), printed(expected));
    }
}

// ---- required keys

TEST(MessengerChannelRequired, WrongTypeNullAndMissingFail)
{
    // One row holds a reader, a valid sample, the key to break and a value of the wrong type. The
    // loop adds null and a missing key to each row by itself.
    struct Case {
        std::function<void(const Json &)> read;
        Json sample;
        const char *key;
        Json bad;
    };
    const Json text = Json::parse(R"({"language": "uk", "text": "Привіт", "default": true})");
    // The table has no row that breaks "name" in this sample, because a template may come without
    // one.
    const Json tpl = Json::parse(R"({"id": "t", "name": "n", "texts": []})");
    const Case cases[] = {
        { [](const Json &j) { SMSMessengerIntegration::fromJson(j); },
            Json::parse(R"({"integrationName": "telnyx", "botName": "b"})"), "integrationName", 1 },
        { [](const Json &j) { SMSMessengerIntegration::fromJson(j); },
            Json::parse(R"({"integrationName": "telnyx", "botName": "b"})"), "botName", false },
        { [](const Json &j) { SMSMessengerNumber::fromJson(j); },
            Json::parse(R"({"n_alias": "+1", "integration": "telnyx"})"), "n_alias", 14155550100LL },
        { [](const Json &j) { SMSMessengerNumber::fromJson(j); },
            Json::parse(R"({"n_alias": "+1", "integration": "telnyx"})"), "integration", Json::array() },
        { [](const Json &j) { DialogTemplateText::fromJson(j); }, text, "language", 1 },
        { [](const Json &j) { DialogTemplateText::fromJson(j); }, text, "text", 1 },
        { [](const Json &j) { DialogTemplateText::fromJson(j); }, text, "default", "true" },
        { [](const Json &j) { DialogTemplate::fromJson(j); }, tpl, "id", 1 },
        { [](const Json &j) { DialogTemplate::fromJson(j); }, tpl, "texts", Json::object() },
        { [](const Json &j) { DialogTemplateResponse::fromJson(j); },
            Json::parse(R"({"templates": [], "languagesList": []})"), "templates", Json::object() },
        { [](const Json &j) { DialogTemplateResponse::fromJson(j); },
            Json::parse(R"({"templates": [], "languagesList": []})"), "languagesList", "uk" },
    };
    for (const auto &c : cases) {
        // Proves that the sample is valid before it is edited, so the failures below can be put
        // down to the edited key.
        ASSERT_EQ(failureOf([&] { c.read(c.sample); }), "") << c.key;
        for (const Json &bad : { c.bad, Json(nullptr), missing() }) {
            const std::string error = failureOf([&] { c.read(with(c.sample, c.key, bad)); });
            // The message must start with the key and a colon. With "n_alias" set to a number,
            // "n_alias: ..." is found at 0 and passes; the same words later in the text would give
            // npos and fail.
            EXPECT_EQ(error.rfind(std::string(c.key) + ":", 0), 0u) << c.key << " " << bad.dump() << ": " << error;
        }
    }
}

TEST(MessengerChannelRequired, OneBadTemplateTextFailsTheAnswer)
{
    Json answer = serviceFixture("messenger_templates.json");
    // The null sits two lists deep. The expected path counts from zero at both levels, and the
    // whole answer is refused although the other templates are valid.
    answer["templates"][1]["texts"][2]["default"] = nullptr;
    EXPECT_EQ(failureOf([&] { DialogTemplateResponse::fromJson(answer); }), "templates[1].texts[2].default: null");
}

// ---- defaults and edge cases

TEST(MessengerChannelTemplates, EmptyObjectIsTheEmptyResponse)
{
    // An empty object is accepted as "no templates", yet the table above shows that an object
    // holding one of the two keys fails for the other. The reader must keep these two cases apart.
    EXPECT_EQ(DialogTemplateResponse::fromJson(Json::object()), DialogTemplateResponse::empty());
    EXPECT_TRUE(DialogTemplateResponse::empty().templates.isEmpty());
    EXPECT_TRUE(DialogTemplateResponse::empty().languagesList.isEmpty());
}

TEST(MessengerChannelTemplates, LanguagesListAsListOrObject)
{
    // Puts the given text in place of the languages list and returns what was read, so each case
    // below shows just the JSON that matters.
    auto read = [](const char *languages) {
        return DialogTemplateResponse::fromJson(
            Json::parse(std::string(R"({"templates": [], "languagesList": )") + languages + "}"))
            .languagesList;
    };
    // Numbers become text, so 2 reads as "2". The outer parentheses are needed because the macro
    // would otherwise split its arguments at the comma inside the braces.
    EXPECT_EQ(read(R"(["uk", 2])"), (QList<QString> { "uk", "2" }));
    // For an object the values are taken in document order: "b" comes first, so "en" leads.
    // Sorting by key would give "uk" first.
    EXPECT_EQ(read(R"({"b": "en", "a": "uk"})"), (QList<QString> { "en", "uk" }));
    EXPECT_EQ(read(R"([])"), QList<QString> {});
    // Elements are checked one by one, and the error names the position of the bad one. A bare
    // number, neither list nor object, is refused below.
    EXPECT_EQ(failureOf([&] { read(R"(["uk", {"x": 1}])"); }), "languagesList[1]: expected text or number, got object");
    EXPECT_NE(failureOf([&] { read("3"); }), "");
}

TEST(MessengerChannelTemplates, NameIsOptional)
{
    const auto t = DialogTemplate::fromJson(Json::parse(R"({"id": "t", "texts": []})"));
    EXPECT_FALSE(t.name);
}

TEST(MessengerChannels, FromString)
{
    // Matching is exact and case-sensitive. The messenger channel is spelled "facebookMessenger"
    // on input, so "messenger" itself is unknown, as are "Telegram" and the SMS service name
    // "telnyx".
    const std::pair<const char *, MessengerIntegrations> cases[] = { { "telegram", MessengerIntegrations::telegram },
        { "viber", MessengerIntegrations::viber }, { "facebookMessenger", MessengerIntegrations::messenger },
        { "chat", MessengerIntegrations::chat }, { "sms", MessengerIntegrations::sms },
        { "messenger", MessengerIntegrations::unknown }, { "Telegram", MessengerIntegrations::unknown },
        { "telnyx", MessengerIntegrations::unknown }, { "", MessengerIntegrations::unknown } };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(messengerIntegrationFromString(name), expected) << name;
}

TEST(MessengerChannels, SizeLimits)
{
    using C = MessengerIntegrations;
    using M = MediaType;
    // The limits are in bytes and follow the order image, video, audio, file; a row with two
    // numbers swapped would still compile.
    struct Case {
        C channel;
        qint64 image, video, audio, file;
    };
    // A megabyte is 1024 * 1024 bytes here: 27262976 / 1048576 = 26 and 51380224 / 1048576 = 49.
    // Channels without media have a limit of 0.
    const Case cases[] = { { C::telegram, 5242880, 20971520, 20971520, 20971520 },
        { C::viber, 1048576, 27262976, 51380224, 51380224 }, { C::messenger, 8388608, 26214400, 26214400, 26214400 },
        { C::chat, 5242880, 20971520, 20971520, 20971520 }, { C::sms, 0, 0, 0, 0 }, { C::unknown, 0, 0, 0, 0 } };
    for (const auto &c : cases) {
        EXPECT_EQ(getSizeLimit(c.channel, M::image), c.image);
        EXPECT_EQ(getSizeLimit(c.channel, M::video), c.video);
        EXPECT_EQ(getSizeLimit(c.channel, M::audio), c.audio);
        EXPECT_EQ(getSizeLimit(c.channel, M::file), c.file);
        EXPECT_EQ(getSizeLimit(c.channel, M::text), 0);
        // The audio and file limits are equal in each row, so their readable forms must match too.
        EXPECT_EQ(getReadableSizeLimit(c.channel, M::audio), getReadableSizeLimit(c.channel, M::file));
        // Text gives "0 B" on all channels, unlike an SMS image, whose zero limit reads "0 MB"
        // further down.
        EXPECT_EQ(getReadableSizeLimit(c.channel, M::text), "0 B");
    }
    // A file is too big when its size is greater than the limit.
    EXPECT_LE(5242880, getSizeLimit(C::telegram, M::image));
    EXPECT_GT(5242881, getSizeLimit(C::telegram, M::image));
    EXPECT_EQ(getReadableSizeLimit(C::viber, M::video), "26 MB");
    EXPECT_EQ(getReadableSizeLimit(C::messenger, M::video), "25 MB");
    EXPECT_EQ(getReadableSizeLimit(C::sms, M::image), "0 MB");
}

TEST(MessengerChannels, AllowedExtensions)
{
    using C = MessengerIntegrations;
    EXPECT_TRUE(allowedExtensions(C::sms).isEmpty());
    EXPECT_TRUE(allowedExtensions(C::unknown).isEmpty());
    const auto telegram = allowedExtensions(C::telegram);
    // The groups are checked by position, so their order is part of the contract: image, audio,
    // video, file. The size is asserted first to keep the indexing in range.
    ASSERT_EQ(telegram.size(), 4);
    EXPECT_EQ(telegram[0].first, MediaType::image);
    EXPECT_EQ(telegram[1].first, MediaType::audio);
    EXPECT_EQ(telegram[2].first, MediaType::video);
    EXPECT_EQ(telegram[3].first, MediaType::file);
    // The flat list has 10 + 10 + 8 + 21 = 49 entries, so adding an extension to one group changes
    // this sum.
    EXPECT_EQ(allAllowedExtensions(C::telegram).size(), 10 + 10 + 8 + 21);
    EXPECT_EQ(allAllowedExtensions(C::viber), allAllowedExtensions(C::chat));
    const auto fb = allAllowedExtensions(C::messenger);
    EXPECT_EQ(fb.size(), 7 + 8 + 8 + 13);
    EXPECT_FALSE(fb.contains("svg"));
    EXPECT_FALSE(fb.contains("zip"));
    // The first and last entries pin both ends of the flat list, which the size alone would not.
    EXPECT_EQ(fb.first(), "jpg");
    EXPECT_EQ(fb.last(), "csv");
}

TEST(MessengerChannels, PickerTitleNamesTheLimits)
{
    // The English text of each key, with the channel's limits filled in.
    EXPECT_EQ(pickerTitle(MessengerIntegrations::viber),
        "Select up to 10 files. Images up to 1 MB, videos up to 26 MB, files up to 49 MB");
    // The Telegram title has no part for videos, whose limit equals the 20 MB for files, while the
    // Viber title names three different limits.
    EXPECT_EQ(
        pickerTitle(MessengerIntegrations::telegram), "Select up to 10 files. Images up to 5 MB, files up to 20 MB");
    EXPECT_EQ(messengerIntegrationLabel(MessengerIntegrations::messenger), "Messenger");
    EXPECT_EQ(messengerIntegrationLabel(MessengerIntegrations::sms), "SMS");
}

TEST(MessengerChannels, SmsServiceNames)
{
    for (const char *name : { "telnyx", "peoplefone", "didww", "turbosms" })
        EXPECT_TRUE(SMSMessengerIntegration::checkIntegrationIsSMSService(name)) << name;
    // The names are compared as they stand: a capital letter or a trailing space is enough for a
    // refusal, and the channel names "sms" and "telegram" are not service names.
    for (const char *name : { "Telnyx", "sms", "telegram", "", "telnyx " })
        EXPECT_FALSE(SMSMessengerIntegration::checkIntegrationIsSMSService(name)) << name;
}

TEST(MessengerChannels, RequestPhoneNumberSentences)
{
    EXPECT_EQ(
        RequestPhoneNumberOptions::options(), (QList<QString> { "English", "Ukrainian", "Bulgarian", "Russian" }));
    // Bulgarian is a valid option that returns the English sentence, so it must not throw as an
    // unknown option does.
    EXPECT_EQ(RequestPhoneNumberOptions::getMessage("Bulgarian"), RequestPhoneNumberOptions::getMessage("English"));
    EXPECT_EQ(RequestPhoneNumberOptions::getMessage("English"),
        "Please, press the button in the chat menu to share your contact info");
    EXPECT_TRUE(RequestPhoneNumberOptions::getMessage("Ukrainian").startsWith(QString::fromUtf8("Будь ласка")));
    // Caught by hand because the message is checked as well as the throw. If nothing is thrown,
    // FAIL records the failure and leaves the test.
    try {
        RequestPhoneNumberOptions::getMessage("German");
        FAIL() << "German must throw";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Unknown option: German");
    }
}

TEST(MessengerChannels, AttachmentLabels)
{
    EXPECT_EQ(attachmentsTypeLabel(AttachmentsType::gallery), "Gallery");
    EXPECT_EQ(attachmentsTypeLabel(AttachmentsType::files), "file");
    EXPECT_EQ(attachmentsTypeLabel(AttachmentsType::templates), "Templates");
}
