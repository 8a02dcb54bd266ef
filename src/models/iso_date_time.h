#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace telvana
{

// The standard ISO-8601 date-time reader of the records: a text with a zone
// gives that instant, a text without one local time ("2026-12-14T19:05:00",
// "2026-12-14 19:05:00", fractions of a second); the result is in local time.
// Nothing for text that is not a date-time.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// The stored form: local date-time without a zone, with milliseconds:
// "2026-12-14T19:05:00.000".
QString localIsoDateTimeText(const QDateTime &value);

} // namespace telvana
