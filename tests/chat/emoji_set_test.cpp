/*
 * Pins down the emoji table and the two functions that put a skin tone in and take it out. Sizes,
 * order, names and skin tone flags are compared with fixed numbers, so a row added, lost or moved
 * shows up in at least one test. The numbers depend on each other and have to be changed together:
 * the category counts add up to the total, and the total is the number of distinct names plus the
 * extra placements of the repeated ones. The last test looks at the environment rather than the
 * table.
 */
#include "chat/emoji_set.h"

#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

using namespace telvana::chat;

TEST(EmojiSet, CategoriesCountsAndEnds)
{
    const QList<CategoryEmoji> &set = getQOREmojiSet();
    // Compares addresses: another locale gets the very same list, not an equal copy. That also
    // makes it fine to keep references into it, as the tests here do.
    EXPECT_EQ(&set, &getQOREmojiSet(QLocale(QStringLiteral("uk"))));
    struct Expect {
        EmojiCategory category;
        int count;
        int toned;
        QString first, second, last;
    };
    // Order matters, as row i is compared with category i. Each row holds the size, the number of
    // emoji that take a skin tone, and the first two and the last name, which catches a shift at
    // either end.
    const std::vector<Expect> expected = {
        { EmojiCategory::SMILEYS, 378, 169, QStringLiteral("Grinning Face"),
            QStringLiteral("Grinning Face With Big Eyes"), QStringLiteral("Briefcase") },
        { EmojiCategory::ANIMALS, 187, 0, QStringLiteral("Dog Face"), QStringLiteral("Cat Face"),
            QStringLiteral("Pine Decoration") },
        { EmojiCategory::FOODS, 109, 0, QStringLiteral("Grapes"), QStringLiteral("Melon"), QStringLiteral("Spoon") },
        { EmojiCategory::TRAVEL, 122, 0, QStringLiteral("Map of Japan"), QStringLiteral("Snow-Capped Mountain"),
            QStringLiteral("Left Luggage") },
        { EmojiCategory::ACTIVITIES, 97, 31, QStringLiteral("Man Climbing"), QStringLiteral("Woman Climbing"),
            QStringLiteral("Clapper Board") },
        { EmojiCategory::OBJECTS, 202, 0, QStringLiteral("Love Letter"), QStringLiteral("Hole"),
            QStringLiteral("Potable Water") },
        { EmojiCategory::SYMBOLS, 261, 0, QStringLiteral("Heart With Arrow"), QStringLiteral("Heart With Ribbon"),
            QStringLiteral("Black Square Button") },
    };
    // Stops before the loop could read past the end of expected.
    ASSERT_EQ(set.size(), qsizetype(expected.size()));
    int total = 0;
    for (qsizetype i = 0; i < set.size(); ++i) {
        const CategoryEmoji &category = set[i];
        const Expect &e = expected[size_t(i)];
        EXPECT_EQ(category.category, e.category);
        EXPECT_EQ(category.emoji.size(), e.count);
        EXPECT_EQ(
            std::count_if(category.emoji.begin(), category.emoji.end(), [](const Emoji &x) { return x.hasSkinTone; }),
            e.toned);
        EXPECT_EQ(category.emoji[0].name, e.first);
        EXPECT_EQ(category.emoji[1].name, e.second);
        EXPECT_EQ(category.emoji.last().name, e.last);
        total += int(category.emoji.size());
    }
    // Counts placements, so an emoji that stands in three categories adds three. The distinct
    // names, counted in a later test, are fewer by 14.
    EXPECT_EQ(total, 1356);
}

TEST(EmojiSet, SmileysStartAsListedAndTheirSkinTonesSpanTheHands)
{
    const QList<Emoji> &smileys = getQOREmojiSet()[0].emoji;
    // The first 24 in the order in which the panel lists them. The white smiley U+263A is an old
    // text symbol and carries U+FE0F to be drawn in colour.
    const char16_t *firsts[] = { u"\U0001F600", u"\U0001F603", u"\U0001F604", u"\U0001F601", u"\U0001F606",
        u"\U0001F605", u"\U0001F923", u"\U0001F602", u"\U0001F642", u"\U0001F643", u"\U0001F609", u"\U0001F60A",
        u"\U0001F607", u"\U0001F970", u"\U0001F60D", u"\U0001F929", u"\U0001F618", u"\U0001F617", u"\u263A\uFE0F",
        u"\U0001F61A", u"\U0001F619", u"\U0001F60B", u"\U0001F61B", u"\U0001F61C" };
    for (int i = 0; i < int(std::size(firsts)); ++i)
        EXPECT_EQ(smileys[i].emoji, QString::fromUtf16(firsts[i])) << i;
    // Single names at fixed places show where a row was inserted or lost. 118 and 301 are also the
    // ends of the skin tone span below.
    EXPECT_EQ(smileys[31].name, QStringLiteral("Saluting Face"));
    EXPECT_EQ(smileys[33].name, QStringLiteral("Melting Face"));
    EXPECT_EQ(smileys[49].name, QStringLiteral("Face Holding Back Tears"));
    EXPECT_EQ(smileys[118].name, QStringLiteral("Heart Hands"));
    EXPECT_EQ(smileys[301].name, QStringLiteral("Men Holding Hands"));
    // Names inside the span that take no skin tone. The span has 301 - 118 + 1 = 184 rows, and
    // without these 15 there are 169, the count expected for the smileys above.
    const QSet<QString> untoned = { QStringLiteral("Brain"), QStringLiteral("Bone"), QStringLiteral("Eyes"),
        QStringLiteral("Eye"), QStringLiteral("Kiss Mark"), QStringLiteral("Mouth"), QStringLiteral("Biting Lip"),
        QStringLiteral("Tooth"), QStringLiteral("Tongue"), QStringLiteral("Man Genie"), QStringLiteral("Woman Genie"),
        QStringLiteral("Man Zombie"), QStringLiteral("Woman Zombie"), QStringLiteral("Men With Bunny Ears"),
        QStringLiteral("Women With Bunny Ears") };
    for (int i = 0; i < smileys.size(); ++i) {
        const bool inSpan = i >= 118 && i <= 301;
        // Works in both directions: a flag set outside the span fails just like one missing inside
        // it.
        EXPECT_EQ(smileys[i].hasSkinTone, inSpan && !untoned.contains(smileys[i].name))
            << smileys[i].name.toStdString();
    }
}

TEST(EmojiSet, TwelveRowsStandInSeveralCategoriesAndNoFlags)
{
    // Counts how often each name occurs over all categories; a name seen for the first time starts
    // from 0.
    QHash<QString, int> placements;
    int apostrophes = 0;
    QSet<QString> withApostrophe;
    for (const CategoryEmoji &category : getQOREmojiSet()) {
        for (const Emoji &emoji : category.emoji) {
            ++placements[emoji.name];
            // This is the typographic apostrophe, so a name written with the plain ASCII one would
            // not be counted. The set takes a name once even if it stands in several categories.
            if (emoji.name.contains(QChar(0x2019)))
                withApostrophe.insert(emoji.name);
            // Regional indicators make flags; none is in the table.
            for (uint cp : emoji.emoji.toUcs4())
                EXPECT_FALSE(cp >= 0x1F1E6 && cp <= 0x1F1FF) << emoji.name.toStdString();
        }
    }
    apostrophes = int(withApostrophe.size());
    // Ten names stand twice and two stand three times, which makes 10 + 2 * 2 = 14 extra
    // placements: 1356 - 14 = 1342.
    EXPECT_EQ(placements.size(), 1342);
    const QHash<QString, int> repeated = { { QStringLiteral("White Flower"), 2 }, { QStringLiteral("Barber Pole"), 2 },
        { QStringLiteral("Postal Horn"), 2 }, { QStringLiteral("Potable Water"), 2 }, { QStringLiteral("Luggage"), 2 },
        { QStringLiteral("Umbrella on Ground"), 2 }, { QStringLiteral("Thread"), 3 }, { QStringLiteral("Yarn"), 3 },
        { QStringLiteral("Shooting Star"), 2 }, { QStringLiteral("Mushroom"), 2 }, { QStringLiteral("Chestnut"), 2 },
        { QStringLiteral("Umbrella"), 2 } };
    // A name that is not listed above falls back to 1, so an unexpected repeat fails here too.
    for (auto it = placements.cbegin(); it != placements.cend(); ++it)
        EXPECT_EQ(it.value(), repeated.value(it.key(), 1)) << it.key().toStdString();
    EXPECT_EQ(apostrophes, 20);
    EXPECT_TRUE(withApostrophe.contains(QString::fromUtf16(u"Twelve O\u2019Clock")));
    EXPECT_EQ(placements.value(QStringLiteral("Keycap Digit Seven")), 1);
    EXPECT_EQ(placements.value(QStringLiteral("Heavy Heart Exclamation")), 1);
    // A count of 0 means that the name is not in the table at all.
    EXPECT_EQ(placements.value(QStringLiteral("Yawning Face")), 0);
    EXPECT_EQ(placements.value(QStringLiteral("Smiling Face With Tear")), 0);
    EXPECT_EQ(placements.value(QStringLiteral("Pleading Face")), 1);
    EXPECT_EQ(placements.value(QStringLiteral("Pinched Fingers")), 1);
}

TEST(EmojiSet, SkinTonesGoBehindTheFirstCharacter)
{
    // The third modifier, U+1F3FD, as the expected strings show.
    const QString tone = skinToneModifiers()[2];
    EXPECT_EQ(applySkinTone(QString::fromUtf16(u"\U0001F44D"), tone), QString::fromUtf16(u"\U0001F44D\U0001F3FD"));
    // The tone belongs to the person and has to come before the joiner. At the end of the sequence
    // it would follow the sign instead.
    EXPECT_EQ(applySkinTone(QString::fromUtf16(u"\U0001F9D7\u200D\u2642\uFE0F"), tone),
        QString::fromUtf16(u"\U0001F9D7\U0001F3FD\u200D\u2642\uFE0F"));
    // Here the variation selector gives way to the tone; it does not stay behind it.
    EXPECT_EQ(applySkinTone(QString::fromUtf16(u"\u261D\uFE0F"), tone), QString::fromUtf16(u"\u261D\U0001F3FD"));
    // The way back leaves the joiner, the sign and the selector untouched, which lets the recently
    // used list store one form for all tones.
    EXPECT_EQ(removeSkinTone(QString::fromUtf16(u"\U0001F9D7\U0001F3FD\u200D\u2642\uFE0F")),
        QString::fromUtf16(u"\U0001F9D7\u200D\u2642\uFE0F"));
}

TEST(EmojiSet, ColourEmojiFontIsInstalled)
{
    // Asks the fonts known where the test runs, so it fails if neither the system nor the
    // application provides this one.
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")));
}
