#include "services/helpers/date_time_helper.h"
#include "services/helpers/size_helper.h"

#include <gtest/gtest.h>

using namespace telvana;

TEST(DateTimeHelper, LastMessageTime)
{
    const QDateTime now(QDate(2026, 3, 18), QTime(0, 20)); // a Wednesday, shortly after midnight
    struct Case {
        std::optional<QDateTime> time;
        const char *expected;
    };
    const Case cases[] = {
        { std::nullopt, "" }, { now.addSecs(-30 * 60), "Tue" }, // yesterday evening: weekday, not the clock
        { QDateTime(QDate(2026, 3, 18), QTime(0, 5)), "00:05" }, { now.addDays(-3), "Sun" }, { now.addDays(-6), "Thu" },
        { now.addDays(-7), "11.03.2026" }, { now.addDays(-8), "10.03.2026" },
        { now.addDays(2), "Fri" }, // in the future
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateTimeHelper::formatLastMessageTime(c.time, now), c.expected)
            << qPrintable(c.time ? c.time->toString(Qt::ISODate) : QStringLiteral("<none>"));

    const QDateTime noon(QDate(2026, 3, 18), QTime(12, 0));
    EXPECT_EQ(DateTimeHelper::formatLastMessageTime(noon.addSecs(-10 * 60), noon), "11:50");
}

TEST(SizeHelper, ReadableSizes)
{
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
