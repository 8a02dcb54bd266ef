/*
 * Checks how the service measures a text: the units it takes, the segments it fills and whether it
 * is too long to send. A table of texts runs through the three counting calls, with most rows
 * sitting on either side of a boundary. Two further tests pin the character sets that decide
 * between the GSM alphabet and 16-bit counting. The service is used as a const object, so no row
 * depends on the one before it.
 */
#include "services/sms_count_service.h"

#include <gtest/gtest.h>

using telvana::SMSCountService;

namespace
{

QString repeat(const QString &unit, int times)
{
    return unit.repeated(times);
}

const QString euro = QString::fromUtf16(u"\u20AC");
const QString emoji = QString::fromUtf16(u"\U0001F600"); // two UTF-16 units
// This letter is outside the GSM alphabet, so one of it switches the whole text to 16-bit
// counting.
const QString cyrillic = QString::fromUtf16(u"\u0416");

// One text with its expected results; units means GSM septets or UTF-16 units, depending on the
// characters in the text.
struct Case {
    const char *label;
    QString text;
    int units;
    int segments;
    bool exceeded;
};

} // namespace

TEST(SMSCountService, CountsUnitsSegmentsAndTheLimit)
{
    // A GSM text holds 160 units in one segment and 153 in each once it is split: 306 is 2 x 153,
    // 918 is 6 x 153, and 919 needs a seventh, which exceeds the limit. In 16-bit counting the
    // figures are 70 and 67, so 402 is 6 x 67 and 403 exceeds it. An extension character costs two
    // GSM units but one 16-bit unit.
    const std::vector<Case> cases = {
        { "empty", QString(), 0, 0, false },
        { "160 basic", repeat(QStringLiteral("a"), 160), 160, 1, false },
        { "161 basic", repeat(QStringLiteral("a"), 161), 161, 2, false },
        { "306 basic", repeat(QStringLiteral("a"), 306), 306, 2, false },
        { "307 basic", repeat(QStringLiteral("a"), 307), 307, 3, false },
        { "918 basic", repeat(QStringLiteral("a"), 918), 918, 6, false },
        { "919 basic", repeat(QStringLiteral("a"), 919), 919, 7, true },
        { "one euro", euro, 2, 1, false },
        { "80 euros", repeat(euro, 80), 160, 1, false },
        { "81 euros", repeat(euro, 81), 162, 2, false },
        { "brace between letters", QStringLiteral("a{b"), 4, 1, false },
        { "every extension char", QString::fromUtf16(u"^{}\\[~]|\u20AC"), 18, 1, false },
        { "459 extension chars", repeat(QStringLiteral("["), 459), 918, 6, false },
        { "460 extension chars", repeat(QStringLiteral("["), 460), 920, 7, true },
        { "line feed and return", QStringLiteral("a\nb\r"), 4, 1, false },
        { "capital C cedilla is basic", QString::fromUtf16(u"\u00C7"), 1, 1, false },
        { "small c cedilla is not", QString::fromUtf16(u"\u00E7"), 1, 1, false },
        { "greek capital delta", QString::fromUtf16(u"\u0394"), 1, 1, false },
        { "70 ucs2", repeat(cyrillic, 70), 70, 1, false },
        { "71 ucs2", repeat(cyrillic, 71), 71, 2, false },
        { "134 ucs2", repeat(cyrillic, 134), 134, 2, false },
        { "135 ucs2", repeat(cyrillic, 135), 135, 3, false },
        { "402 ucs2", repeat(cyrillic, 402), 402, 6, false },
        { "403 ucs2", repeat(cyrillic, 403), 403, 7, true },
        { "emoji is a surrogate pair", emoji, 2, 1, false },
        { "emoji switches text to ucs2", repeat(QStringLiteral("a"), 68) + emoji, 70, 1, false },
        { "emoji past 70", repeat(QStringLiteral("a"), 69) + emoji, 71, 2, false },
        { "extension counts 1 in ucs2", cyrillic + euro, 2, 1, false },
        { "tab is not gsm", QStringLiteral("a\tb"), 3, 1, false },
        { "form feed is not gsm", QStringLiteral("a\fb"), 3, 1, false },
    };
    const SMSCountService service;
    for (const Case &c : cases) {
        // Names the row in a failure message, as the checks below are shared by all rows.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(service.textCount(c.text), c.units);
        EXPECT_EQ(service.smsCount(c.text), c.segments);
        EXPECT_EQ(service.isSmsLimitExceeded(c.text), c.exceeded);
    }
}

TEST(SMSCountService, GsmCompatibilityIsUnitByUnit)
{
    const SMSCountService service;
    EXPECT_TRUE(service.isGsmCompatible(QString()));
    EXPECT_TRUE(service.isGsmCompatible(QStringLiteral("Hello, World! @$_ 0-9")));
    EXPECT_TRUE(service.isGsmCompatible(euro + QStringLiteral("{x}")));
    // One foreign character is enough to make the whole text incompatible.
    EXPECT_FALSE(service.isGsmCompatible(QStringLiteral("a") + emoji));
    EXPECT_TRUE(service.containsNonGsmCharacters(QString::fromUtf16(u"\u00E7")));
    EXPECT_FALSE(service.containsNonGsmCharacters(QString::fromUtf16(u"\u00C7\u00A4\u00A7")));
}

TEST(SMSCountService, TheBasicSetIsTheDefaultAlphabetWithoutEscape)
{
    // The GSM default alphabet has 128 positions; leaving out the escape gives 127.
    EXPECT_EQ(SMSCountService::basicSet().size(), 127);
    EXPECT_EQ(SMSCountService::extensionSet().size(), 9);
    EXPECT_FALSE(SMSCountService::basicSet().contains(QChar(0x1B)));
    // No character stands in both sets.
    for (const QChar ch : SMSCountService::extensionSet())
        EXPECT_FALSE(SMSCountService::basicSet().contains(ch)) << int(ch.unicode());
}
