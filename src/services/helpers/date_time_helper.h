#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace telvana
{

// The dates and times the screens show: one format per kind of date, with
// the month and weekday names of the application's language. Times are
// written as given (callers pass local times).
class DateTimeHelper
{
public:
    // The locale of the application's language; English before one is chosen.
    static QLocale appLocale();

    // A time of day: "09:05".
    static QString formatTime(const QDateTime &time);
    // A weekday: the language's short name ("Tue", "вт").
    static QString formatWeekday(const QDate &day, const QLocale &locale = appLocale());
    // A weekday with its time: "Tue 09:05".
    static QString formatWeekdayTime(const QDateTime &time, const QLocale &locale = appLocale());
    // A day of the current year with its time: "10 Dec 09:05".
    static QString formatDayMonthTime(const QDateTime &time, const QLocale &locale = appLocale());
    // A day: "14 Dec 2025".
    static QString formatDay(const QDateTime &time, const QLocale &locale = appLocale());
    // A day with its time: "14 Dec 2025, 09:05".
    static QString formatDayTime(const QDateTime &time, const QLocale &locale = appLocale());
    // A day with its time to the second: "14 Dec 2025, 09:05:07".
    static QString formatDayTimeSeconds(const QDateTime &time, const QLocale &locale = appLocale());

    // The time label of a dialog's last message. Today: the time of day; up
    // to six days ago (or in the future): the weekday; older: the day.
    // Nothing: "".
    static QString formatLastMessageTime(const std::optional<QDateTime> &time,
        const QDateTime &now = QDateTime::currentDateTime(), const QLocale &locale = appLocale());
};

} // namespace telvana
