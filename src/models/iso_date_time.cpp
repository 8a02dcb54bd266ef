/*
 * Parses ISO date-time text into local time and writes date-times back as zone-less local text.
 */
#include "models/iso_date_time.h"

namespace telvana
{

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    const QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!value.isValid())
        return std::nullopt;
    return value.toLocalTime();
}

QString localIsoDateTimeText(const QDateTime &value)
{
    // The text carries no zone, so a UTC value must become local first or it would read back as
    // another instant.
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace telvana
