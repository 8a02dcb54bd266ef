#include "services/helpers/date_time_helper.h"

#include "services/localization.h"

namespace telvana
{

QString DateTimeHelper::formatLastMessageTime(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return {};
    const QDateTime local = time->toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    // Whole days between them, truncated towards zero.
    const qint64 days = local.msecsTo(localNow) / (24LL * 3600 * 1000);
    if (days == 0 && local.date() == localNow.date())
        return local.toString(QStringLiteral("HH:mm"));
    if (days <= 6) {
        static const char *const weekdays[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
        return translate(weekdays[local.date().dayOfWeek() - 1]);
    }
    return local.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace telvana
