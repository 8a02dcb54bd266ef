/*
 * Turns dates and times into short display texts with fixed patterns, taking month and weekday
 * names from the locale handed in. The formatters write a time in the zone it carries; only
 * formatLastMessageTime converts to local time first, and then picks one of the others by the
 * message's age.
 */
#include "services/helpers/date_time_helper.h"

#include "services/localization.h"

namespace telvana
{

QLocale DateTimeHelper::appLocale()
{
    const QString language = Localization::instance().language();
    return language.isEmpty() ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(language);
}

QString DateTimeHelper::formatTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString DateTimeHelper::formatWeekday(const QDate &day, const QLocale &locale)
{
    return locale.dayName(day.dayOfWeek(), QLocale::ShortFormat);
}

QString DateTimeHelper::formatWeekdayTime(const QDateTime &time, const QLocale &locale)
{
    return formatWeekday(time.date(), locale) + QLatin1Char(' ') + formatTime(time);
}

QString DateTimeHelper::formatDayMonthTime(const QDateTime &time, const QLocale &locale)
{
    return locale.toString(time, QStringLiteral("dd MMM HH:mm"));
}

QString DateTimeHelper::formatDay(const QDateTime &time, const QLocale &locale)
{
    return locale.toString(time, QStringLiteral("dd MMM yyyy"));
}

QString DateTimeHelper::formatDayTime(const QDateTime &time, const QLocale &locale)
{
    return locale.toString(time, QStringLiteral("dd MMM yyyy, HH:mm"));
}

QString DateTimeHelper::formatDayTimeSeconds(const QDateTime &time, const QLocale &locale)
{
    return locale.toString(time, QStringLiteral("dd MMM yyyy, HH:mm:ss"));
}

QString DateTimeHelper::formatLastMessageTime(
    const std::optional<QDateTime> &time, const QDateTime &now, const QLocale &locale)
{
    if (!time || !time->isValid())
        return {};
    // The dates compared below must belong to the same zone, or a message near midnight could land
    // on the wrong day.
    const QDateTime local = time->toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    // Whole days between them, truncated towards zero.
    const qint64 days = local.msecsTo(localNow) / (24LL * 3600 * 1000);
    // Less than 24 hours can still cross midnight: 23:00 seen at 01:00 gives 0 days but another
    // date, so the weekday is shown.
    if (days == 0 && local.date() == localNow.date())
        return formatTime(local);
    // 6 days and 23 hours still truncate to 6; a future time gives zero or a negative count and
    // ends here as well.
    if (days <= 6)
        return formatWeekday(local.date(), locale);
    return formatDay(local, locale);
}

} // namespace telvana
