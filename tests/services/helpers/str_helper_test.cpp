/*
 * Checks the small text helpers for phone numbers, SIP addresses, names and call states. Most are
 * plain functions from text to text. The two call texts are templates over the call type, so a
 * small struct takes the place of a call record. Missing input gives an empty result or no match,
 * while too short a number throws.
 */
#include "services/helpers/str_helper.h"

#include <gtest/gtest.h>

using namespace telvana;

TEST(StrHelper, PhoneNumberFromDiversion)
{
    EXPECT_EQ(StrHelper::getPhoneNumberFromDiversion("<sip:380441234567@pbx.example.org>;reason=unconditional"),
        "380441234567");
    // The first entry whose user part is a number is taken, so alice is passed over.
    EXPECT_EQ(StrHelper::getPhoneNumberFromDiversion("<sip:alice@pbx>, <sip:777@pbx>"), "777");
    EXPECT_EQ(StrHelper::getPhoneNumberFromDiversion("<sip:alice@pbx>"), std::nullopt);
    EXPECT_EQ(StrHelper::getPhoneNumberFromDiversion("sip:123@pbx"), std::nullopt); // needs "<sip:"
}

TEST(StrHelper, ComparePhoneNumbers)
{
    // A single leading plus is ignored; apart from that the texts must be equal, and a missing
    // number matches nothing.
    EXPECT_TRUE(StrHelper::comparePhoneNumbers("+380441234567", QString("380441234567")));
    EXPECT_TRUE(StrHelper::comparePhoneNumbers("101", QString("101")));
    EXPECT_FALSE(StrHelper::comparePhoneNumbers("380 44", QString("38044"))); // no other cleaning
    EXPECT_FALSE(StrHelper::comparePhoneNumbers("++1", QString("1"))); // one plus only
    EXPECT_FALSE(StrHelper::comparePhoneNumbers("101", std::nullopt));
}

TEST(StrHelper, ExtractNineDigits)
{
    // Counts from the end: of ten characters the leading 0 is dropped, and nine come back
    // unchanged.
    EXPECT_EQ(StrHelper::extractNineDigits("0441234567"), "441234567");
    EXPECT_EQ(StrHelper::extractNineDigits("441234567"), "441234567");
    try {
        StrHelper::extractNineDigits("41234567");
        // Reached only when nothing was thrown. The try block is there so that the message can be
        // compared too.
        FAIL() << "eight characters must fail";
    } catch (const std::out_of_range &error) {
        EXPECT_STREQ(error.what(), "Phone number must be at least 9 digits long");
    }
}

TEST(StrHelper, SipUsername)
{
    // The name runs from "sip:" to the @ or the closing bracket; text without "sip:" is returned
    // whole.
    const std::pair<const char *, const char *> cases[] = {
        { "sip:100@pbx.example.org", "100" },
        { "\"Bob\" <sip:bob@pbx>", "bob" },
        { "<sip:alice>", "alice" },
        { "100", "100" },
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(StrHelper::getSipUsername(text), expected) << text;
}

TEST(StrHelper, Ellipsis)
{
    // The limit counts the characters kept and the dots come on top, so the result is eight long.
    EXPECT_EQ(StrHelper::ellipsis(5, "abcdefg"), "abcde...");
    EXPECT_EQ(StrHelper::ellipsis(5, "abcde"), "abcde");
    EXPECT_EQ(StrHelper::ellipsis(0, "a"), "...");
}

TEST(StrHelper, Initials)
{
    // With several words, the first letters of the first two are used and extra blanks do not
    // count. Upper-casing also covers Cyrillic.
    const std::pair<const char *, const char *> cases[] = {
        { "", "" },
        { "a", "a" }, // one character: unchanged
        { "anna", "AN" }, // one word: first two letters
        { "Al", "AL" },
        { "  john   smith  ", "JS" },
        { "x y z", "XY" },
        { "іван петренко", "ІП" },
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(StrHelper::getInitials(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

namespace
{
// Stands for the call record: its status and its running duration text.
enum class FakeStatus { init, connecting, progress, ended, declined, busy };
// Has just the two members the templates read.
struct FakeCall {
    FakeStatus extendedStatus = FakeStatus::init;
    QString duration() const { return QStringLiteral("00 min  07 sec "); }
};
} // namespace

TEST(StrHelper, CallTexts)
{
    // The type is spelled out because it cannot be deduced from nullptr.
    EXPECT_EQ(StrHelper::getDurationText<FakeCall>(nullptr), "");
    EXPECT_EQ(StrHelper::getExtendedStatusText<FakeCall>(nullptr), "");
    // Only a call in progress or ended shows the bare duration; the other states put the waiting
    // text before it.
    const std::tuple<FakeStatus, const char *, const char *> cases[] = {
        { FakeStatus::init, "Connecting", "Waiting ... : 00 min  07 sec " },
        { FakeStatus::connecting, "Connecting", "Waiting ... : 00 min  07 sec " },
        { FakeStatus::progress, "Progress", "00 min  07 sec " },
        { FakeStatus::ended, "Ended", "00 min  07 sec " },
        { FakeStatus::declined, "Declined", "Waiting ... : 00 min  07 sec " },
        { FakeStatus::busy, "Busy", "Waiting ... : 00 min  07 sec " },
    };
    for (const auto &[status, statusText, durationText] : cases) {
        const FakeCall call { status };
        EXPECT_EQ(StrHelper::getExtendedStatusText(&call), statusText);
        EXPECT_EQ(StrHelper::getDurationText(&call), durationText);
    }
}

TEST(StrHelper, BidiControlsAreStrippedFromNames)
{
    struct Case {
        const char16_t *in;
        const char16_t *out;
    };
    // Two ranges go: U+202A to U+202E and U+2066 to U+2069. The row before the empty one holds
    // their close neighbours, which must stay. In the first row U+202E turns the display of what
    // follows around, so the name would look like "invoicehs.jpg".
    const Case cases[] = {
        { u"invoice\u202Egpj.sh", u"invoicegpj.sh" },
        { u"\u202A\u202B\u202C\u202D\u202Ename", u"name" },
        { u"\u2066a\u2067b\u2068c\u2069", u"abc" },
        // Marks and letters of right-to-left scripts stay.
        { u"\u200F\u05E9\u05DC\u05D5\u05DD \u200EAnna", u"\u200F\u05E9\u05DC\u05D5\u05DD \u200EAnna" },
        { u"\u2065\u206A\u2029", u"\u2065\u206A\u2029" },
        { u"", u"" },
    };
    for (const Case &c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(StrHelper::withoutBidiControls(in), QString::fromUtf16(c.out)) << in.toStdString();
        // The two helpers must agree on the set of characters, or a stripped name would still be
        // reported.
        EXPECT_FALSE(StrHelper::hasBidiControls(StrHelper::withoutBidiControls(in)));
    }
}
