/*
 * Checks the texts shown for dates and for byte counts. The date helpers follow the language set
 * in the shared Localization object unless a locale is passed, so the tests either pass one or set
 * the language first. Sizes are compared in two forms, a precise one and a shorter one for the
 * cache.
 */
#include "services/helpers/date_time_helper.h"
#include "services/helpers/size_helper.h"
#include "services/localization.h"

#include <gtest/gtest.h>

using namespace telvana;

TEST(DateTimeHelper, LastMessageTime)
{
    const QDateTime now(QDate(2026, 3, 18), QTime(0, 20)); // a Wednesday, shortly after midnight
    struct Case {
        std::optional<QDateTime> time;
        const char *expected;
    };
    // The weekday is used up to six days back, the 12th being "Thu". Seven days back is a
    // Wednesday again, the same name as today, so from there on the date is written out.
    const Case cases[] = {
        { std::nullopt, "" }, { now.addSecs(-30 * 60), "Tue" }, // yesterday evening: weekday, not the clock
        { QDateTime(QDate(2026, 3, 18), QTime(0, 5)), "00:05" }, { now.addDays(-3), "Sun" }, { now.addDays(-6), "Thu" },
        { now.addDays(-7), "11 Mar 2026" }, { now.addDays(-8), "10 Mar 2026" },
        { now.addDays(2), "Fri" }, // in the future
    };
    // Passed explicitly, so the expected names do not depend on the language the application is
    // set to.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const Case &c : cases)
        EXPECT_EQ(DateTimeHelper::formatLastMessageTime(c.time, now, english), c.expected)
            << qPrintable(c.time ? c.time->toString(Qt::ISODate) : QStringLiteral("<none>"));

    // Ten minutes earlier on the same calendar day gives the clock, while thirty minutes earlier
    // across midnight gave the weekday above.
    const QDateTime noon(QDate(2026, 3, 18), QTime(12, 0));
    EXPECT_EQ(DateTimeHelper::formatLastMessageTime(noon.addSecs(-10 * 60), noon, english), "11:50");
}

// Every kind of date in each of the application's languages: the language's
// own month and weekday names, the same pattern on every screen.
TEST(DateTimeHelper, EachKindOfDateInTheAppsLanguage)
{
    // Hour, minute and second have one digit each, so the table also shows that they are padded
    // with a zero.
    const QDateTime moment(QDate(2025, 12, 14), QTime(9, 5, 7)); // a Sunday
    struct Case {
        const char *language;
        const char *day;
        const char *dayTime;
        const char *dayTimeSeconds;
        const char *dayMonthTime;
        // Also cut at the first blank below to get the bare weekday: "Sun 09:05" gives "Sun".
        const char *weekdayTime;
    };
    const Case cases[] = {
        { "en", "14 Dec 2025", "14 Dec 2025, 09:05", "14 Dec 2025, 09:05:07", "14 Dec 09:05", "Sun 09:05" },
        { "uk", "14 груд. 2025", "14 груд. 2025, 09:05", "14 груд. 2025, 09:05:07", "14 груд. 09:05", "нд 09:05" },
        { "ru", "14 дек. 2025", "14 дек. 2025, 09:05", "14 дек. 2025, 09:05:07", "14 дек. 09:05", "вс 09:05" },
        { "bg", "14 дек 2025", "14 дек 2025, 09:05", "14 дек 2025, 09:05:07", "14 дек 09:05", "нд 09:05" },
        { "pl", "14 gru 2025", "14 gru 2025, 09:05", "14 gru 2025, 09:05:07", "14 gru 09:05", "niedz. 09:05" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // The formatters called without a locale depend on this, so a refused language ends the
        // test at once.
        ASSERT_TRUE(Localization::instance().setLanguage(QString::fromLatin1(c.language)));
        EXPECT_EQ(DateTimeHelper::formatDay(moment), QString::fromUtf8(c.day));
        EXPECT_EQ(DateTimeHelper::formatDayTime(moment), QString::fromUtf8(c.dayTime));
        EXPECT_EQ(DateTimeHelper::formatDayTimeSeconds(moment), QString::fromUtf8(c.dayTimeSeconds));
        EXPECT_EQ(DateTimeHelper::formatDayMonthTime(moment), QString::fromUtf8(c.dayMonthTime));
        EXPECT_EQ(DateTimeHelper::formatWeekdayTime(moment), QString::fromUtf8(c.weekdayTime));
        EXPECT_EQ(DateTimeHelper::formatTime(moment), QStringLiteral("09:05"));
        // The messenger list's label: a weekday within the week, else the day.
        EXPECT_EQ(DateTimeHelper::formatLastMessageTime(moment, moment.addDays(3)),
            QString::fromUtf8(c.weekdayTime).section(u' ', 0, 0));
        EXPECT_EQ(DateTimeHelper::formatLastMessageTime(moment, moment.addDays(30)), QString::fromUtf8(c.day));
    }
    // The language is shared by the whole process; left on Polish, it would change the texts later
    // tests compare.
    Localization::instance().setLanguage(QStringLiteral("en"));
}

TEST(SizeHelper, ReadableSizes)
{
    // Each row holds the bytes, the readable size and the cache size. The unit is picked from the
    // byte count before rounding: 1048575 is one byte short of a megabyte, so it stays in KB and
    // reads 1024.00. From a gigabyte up both forms have one decimal.
    const std::tuple<qint64, const char *, const char *> cases[] = {
        { 0, "0 B", "0 B" },
        { 1023, "1023 B", "1023 B" },
        { 1024, "1.00 KB", "1 KB" },
        { 1536, "1.50 KB", "2 KB" },
        { 2560, "2.50 KB", "3 KB" }, // halves round up
        { 1048575, "1024.00 KB", "1024 KB" },
        { 1048576, "1.00 MB", "1 MB" },
        { 15 * 1048576 + 524288, "15.50 MB", "16 MB" },
        { 1073741824, "1.0 GB", "1.0 GB" },
        { 1610612736, "1.5 GB", "1.5 GB" },
    };
    for (const auto &[bytes, readable, cache] : cases) {
        EXPECT_EQ(SizeHelper::readableSize(bytes), readable) << bytes;
        EXPECT_EQ(SizeHelper::readableCacheSize(bytes), cache) << bytes;
    }
}
