/*
 * Checks the dialer's rules as plain functions: how an edit of the number field is cleaned, when a
 * number is full, what the call and message keys decide, what each key types, and which tones an
 * edit sends. They work on strings, counts and cursor positions alone, so the cases are tables of
 * inputs and expected results. The order of an edit is filter first for the text, while the tones
 * are found by comparing the text before and after.
 */
#include "bloc/dialer/dialer_rules.h"

#include <gtest/gtest.h>

namespace telvana
{
namespace
{

// One edit: the text before it, the raw text and cursor after it, and the text and cursor the
// filter should leave.
struct FilterCase {
    const char *name;
    QString oldText;
    QString newText;
    int newCursor;
    QString text;
    int cursor;
};

// The cursor is kept by its distance from the end. In "1 x2" with the cursor at 2, two characters
// follow it; the cleaned "1x2" has three, so the cursor lands at 3 - 2 = 1.
TEST(DialerInputFilter, CleansEditsByTheirKind)
{
    const FilterCase cases[] = {
        { "emptied", "123", "", 0, "", 0 },
        { "unchanged text keeps the cursor", "123", "123", 1, "123", 1 },
        { "pasted international number", "", "+38 (044) 123-45-67", 19, "+380441234567", 13 },
        { "pasted name loses the blank", "", "John Smith", 10, "JohnSmith", 9 },
        { "service code keeps stars and digits, loses the hash", "", "*100*2#", 7, "*100*2", 6 },
        { "service code keeps plus, question mark and dollar", "", "*1?+$2", 6, "*1?+$2", 6 },
        { "plain digits with dashes", "", "050-111-22", 10, "05011122", 8 },
        { "cursor keeps its distance from the end", "12", "1 x2", 2, "1x2", 1 },
        { "only brackets and blanks", "", " ( ) ", 5, "", 0 },
        { "letters other than A to Z go", "", "Ivan\u00e9_1", 7, "Ivan_1", 6 },
    };
    for (const FilterCase &c : cases) {
        const auto result = filterDialerInput(c.oldText, c.newText, c.newCursor);
        // Stops the test at the first case without a result, as the next lines read the optional's
        // content.
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(result->text, c.text) << c.name;
        EXPECT_EQ(result->cursor, c.cursor) << c.name;
    }
}

// The first digit after the plus must not be zero, and 15 digits pass where 16 fail. Blanks are
// not skipped, so the text has to be cleaned beforehand.
TEST(DialerNumberIsFull, AcceptsOnlyPlusAndTwoToFifteenDigits)
{
    const std::pair<QString, bool> cases[] = {
        { "+380441234567", true },
        { "+12", true },
        { "+1", false },
        { "380441234567", false },
        { "+0441234567", false },
        { "+1234567890123456", false },
        { "+123456789012345", true },
        { "+38 044", false },
        { "", false },
    };
    for (const auto &[number, full] : cases)
        EXPECT_EQ(checkNumberIsFull(number), full) << number.toStdString();
}

TEST(DialerKeys, CallAndSmsDecisions)
{
    EXPECT_EQ(dialerCallDecision("", 0), DialerCallDecision::fillNumber);
    // The empty number is looked at before the limit, so with five calls the user is still asked
    // for a number first.
    EXPECT_EQ(dialerCallDecision("", 5), DialerCallDecision::fillNumber);
    EXPECT_EQ(dialerCallDecision("101", 4), DialerCallDecision::call);
    EXPECT_EQ(dialerCallDecision("101", 5), DialerCallDecision::tooManyCalls);

    EXPECT_EQ(dialerSmsDecision(""), DialerSmsDecision::enterNumber);
    EXPECT_EQ(dialerSmsDecision("+380441234567"), DialerSmsDecision::openChat);
    EXPECT_EQ(dialerSmsDecision("380441234567"), DialerSmsDecision::enterFullNumber);
}

// A key's place in the list equals its enum value, so adding or moving a key means changing both
// together.
TEST(DialerKeys, GridOrderAndWhatEachKeyTypes)
{
    const QList<DialerKeyInfo> &keys = dialerKeys();
    ASSERT_EQ(keys.size(), 15);
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(static_cast<int>(keys[i].key), i);
    // The label is the full-width asterisk, for looks only; what is typed and sent is the plain
    // "*".
    EXPECT_EQ(dialerKeyInfo(DialerKey::asterisk).label, QString(QChar(0xFF0A)));
    EXPECT_EQ(dialerKeyInfo(DialerKey::asterisk).typed, "*");
    // A long press on zero types "+" without a tone; on five it acts as a tap.
    EXPECT_EQ(dialerKeyInfo(DialerKey::zero).longTyped, "+");
    EXPECT_FALSE(dialerKeyInfo(DialerKey::zero).longSendsTone);
    EXPECT_EQ(dialerKeyInfo(DialerKey::five).longTyped, "5");
    EXPECT_TRUE(dialerKeyInfo(DialerKey::five).longSendsTone);
    EXPECT_EQ(dialerKeyInfo(DialerKey::seven).secondLine, "PQRS");
    EXPECT_TRUE(dialerKeyInfo(DialerKey::call).typed.isEmpty());
}

} // namespace
} // namespace telvana

// What typing in the number field sends to a call as tones: the characters
// the edit inserted that are telephone events, in order.
TEST(DialerKeyboardTones, TheTypedDigitsOfAnInsertion)
{
    // The inserted part is as long as the growth of the text and ends at the cursor. From "12" to
    // "1#2" with the cursor at 2, one character was added, the "#" before the cursor. Letters and
    // "+" are inserted too but are no tones.
    const struct {
        const char *before;
        const char *after;
        int cursor;
        const char *tones;
    } cases[] = {
        { "12", "125", 3, "5" },
        { "12", "1#2", 2, "#" },
        { "", "*", 1, "*" },
        // A paste.
        { "100", "1005#9", 6, "5#9" },
        { "12", "12a", 3, "" },
        { "12", "12+", 3, "" },
        // A deletion or a replacement sends nothing.
        { "125", "12", 2, "" },
        { "12", "34", 2, "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(telvana::dtmfTonesOf(telvana::insertedDialerText(
                      QString::fromLatin1(c.before), QString::fromLatin1(c.after), c.cursor)),
            QString::fromLatin1(c.tones))
            << c.before << " -> " << c.after;
}
