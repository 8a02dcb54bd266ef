#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace telvana
{

// Cleaning and display of numbers, durations and dates.
class TransformerHelper
{
public:
    // The digits of a number. With a "*" only the piece between the first and
    // the second star (or the end) counts: "*21*123" gives "21", "123*1" gives "1".
    static QString clearedPhoneNumber(const std::optional<QString> &text);

    // The display form of a number or direction. SIP URIs, star codes, names and
    // texts of five characters or fewer stay as they are; other numbers are
    // grouped by the phone mask.
    static QString prettyDirectionTransformer(const QString &text);

    // "MM min  SS sec " with translated units; minutes are not reduced modulo 60.
    static QString prettyDurationTransformer(qint64 seconds);

    // "MM:SS", both modulo 60 (hours are dropped).
    static QString getTimeFormatFromSeconds(qint64 seconds);

    // A rough, translated age: "Less than minute/hour/day/week ago".
    static QString durationToApproximatelyWordTransformer(qint64 seconds);

    // [from, to] in Unix seconds: from the local start of the day (days - 1)
    // days before today through the last second of today.
    static std::array<qint64, 2> getDateFromTo(int days, const QDateTime &now = QDateTime::currentDateTime());

    // Unix seconds as local time written with the date pattern, month and
    // weekday names in the app's language (the default locale before one is chosen).
    static QString prettyDateTransformer(qint64 seconds, const QString &format = QStringLiteral("dd MMM yyyy"));

    // The query parameter "page" of a URL, or nothing.
    static std::optional<QString> getQueryParameterFromUri(const QString &url);
};

} // namespace telvana
