/*
 * Checks how raw numbers, seconds and addresses are turned into display text or query values.
 * Durations and ages are tested on both sides of their unit borders. The date texts depend on the
 * default locale or on the application's language, both shared by the whole process, so those
 * tests set what they need first.
 */
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace telvana;

TEST(TransformerHelper, ClearedPhoneNumber)
{
    struct Case {
        std::optional<QString> text;
        const char *expected;
    };
    // A star changes the rule: the part after the first star is taken, up to the next one if there
    // is one. Without a star all digits are kept, so "#31#" gives 31.
    const Case cases[] = {
        { std::nullopt, "" },
        { QString(), "" },
        { "+380 (44) 123-45-67", "380441234567" },
        { "*21*0501234567", "21" }, // between the first and the second star
        { "0501234567*1", "1" }, // after the only star
        { "*", "" },
        { "#31#", "31" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(TransformerHelper::clearedPhoneNumber(c.text), QString::fromUtf8(c.expected))
            << qPrintable(c.text.value_or("<none>"));
}

TEST(TransformerHelper, PrettyDirection)
{
    struct Case {
        const char *text, *expected;
    };
    // Up to five characters, or text with a SIP address, star code, slashes or letters, passes
    // through unchanged. The rest is formatted as a phone number: in "123456" the 1 is read as a
    // calling code. The last row is seven characters long, so it is formatted too and nothing is
    // left.
    const Case cases[] = {
        { "101", "101" }, // short extension
        { "12345", "12345" }, // five characters
        { "sip:100@pbx.example.org", "sip:100@pbx.example.org" }, { "*21*0501234567", "*21*0501234567" }, // star code
        { "//conference", "//conference" }, { "John Smith", "John Smith" }, // a name
        { "123456", "+1 234-56" }, // six digits: formatted
        { "380441234567", "+380 44 123 4567" },
        { "0501234567", "050 123 4567" }, // no calling code: 3-3-4-4 without plus
        { "() - ()", "" }, // no digits at all
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            TransformerHelper::prettyDirectionTransformer(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(TransformerHelper, Durations)
{
    EXPECT_EQ(TransformerHelper::prettyDurationTransformer(125), "02 min  05 sec ");
    // Minutes are not carried into hours: 3725 is 62 times 60 plus 5. The double blank and the one
    // at the end belong to the text.
    EXPECT_EQ(TransformerHelper::prettyDurationTransformer(3725), "62 min  05 sec ");
    EXPECT_EQ(TransformerHelper::prettyDurationTransformer(-5), "00 min  00 sec ");

    // Unlike the duration text, this one drops full hours: 3725 less 3600 is 125 seconds, or
    // 02:05.
    const std::pair<qint64, const char *> times[]
        = { { 0, "00:00" }, { 59, "00:59" }, { 3600, "00:00" }, { 3725, "02:05" } };
    for (const auto &[seconds, expected] : times)
        EXPECT_EQ(TransformerHelper::getTimeFormatFromSeconds(seconds), expected) << seconds;

    // Each wording changes exactly at the border: 59 is still under a minute, 60 is not. Negative
    // ages count as the most recent.
    const std::pair<qint64, const char *> ages[] = {
        { -10, "Less than minute ago" },
        { 0, "Less than minute ago" },
        { 59, "Less than minute ago" },
        { 60, "Less than hour ago" },
        { 3599, "Less than hour ago" },
        { 3600, "Less than day ago" },
        { 86399, "Less than day ago" },
        { 86400, "Less than week ago" },
        { 86400 * 30, "Less than week ago" },
    };
    for (const auto &[seconds, expected] : ages)
        EXPECT_EQ(TransformerHelper::durationToApproximatelyWordTransformer(seconds), expected) << seconds;
}

TEST(TransformerHelper, DateFromTo)
{
    const QDateTime now(QDate(2026, 3, 18), QTime(15, 30, 12));
    // Today is one of the seven days, so the range starts on the 12th, not the 11th.
    const auto week = TransformerHelper::getDateFromTo(7, now);
    EXPECT_EQ(week[0], QDateTime(QDate(2026, 3, 12), QTime(0, 0)).toSecsSinceEpoch());
    EXPECT_EQ(week[1], QDateTime(QDate(2026, 3, 18), QTime(23, 59, 59)).toSecsSinceEpoch());

    const auto day = TransformerHelper::getDateFromTo(1, now);
    EXPECT_EQ(day[0], QDateTime(QDate(2026, 3, 18), QTime(0, 0)).toSecsSinceEpoch());
    // The end is the last second of the day, not the next midnight, hence one less than 86400.
    EXPECT_EQ(day[1] - day[0], 86399);
}

TEST(TransformerHelper, PrettyDate)
{
    // Sets the starting point for the check below: formatting a date replaces this default for the
    // whole process.
    QLocale::setDefault(QLocale(QLocale::C));
    const qint64 seconds = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)).toSecsSinceEpoch();
    EXPECT_EQ(TransformerHelper::prettyDateTransformer(seconds), "05 Mar 2024");
    EXPECT_EQ(QLocale().name(), "en_US"); // an undetermined locale became en_US
    // The pattern is optional, and its blanks, even the leading one, are kept.
    EXPECT_EQ(TransformerHelper::prettyDateTransformer(seconds, " dd MMM yyyy  HH:mm:ss"), " 05 Mar 2024  14:07:09");
}

TEST(TransformerHelper, PrettyDateNamesTheMonthInTheAppsLanguage)
{
    const qint64 seconds = QDateTime(QDate(2025, 12, 14), QTime(9, 30)).toSecsSinceEpoch();
    for (const char *language : { "en", "uk", "ru", "bg", "pl" }) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(Localization::instance().setLanguage(QString::fromLatin1(language)));
        const QString day = TransformerHelper::prettyDateTransformer(seconds);
        const QLocale locale(QString::fromLatin1(language));
        // The expected text comes from Qt's own locale data with the same pattern, so no month
        // names are written out here.
        EXPECT_EQ(day, locale.toString(QDate(2025, 12, 14), QStringLiteral("dd MMM yyyy")));
        EXPECT_TRUE(day.contains(locale.monthName(12, QLocale::ShortFormat))) << day.toStdString();
        // Compares two truth values: "Dec" must be there in English and absent in the other four,
        // which catches a fall back to English.
        EXPECT_EQ(day.contains(QStringLiteral("Dec")), std::string(language) == "en") << day.toStdString();
    }
    // Later tests in the process expect English texts.
    Localization::instance().setLanguage(QStringLiteral("en"));
}

TEST(TransformerHelper, QueryParameterPage)
{
    // With no name given, the value of "page" is returned; a missing parameter and text that is no
    // address both give nullopt.
    EXPECT_EQ(TransformerHelper::getQueryParameterFromUri("https://api.example.org/list?page=3&size=20"), "3");
    EXPECT_EQ(TransformerHelper::getQueryParameterFromUri("https://api.example.org/list?size=20"), std::nullopt);
    EXPECT_EQ(TransformerHelper::getQueryParameterFromUri("not a url"), std::nullopt);
}
