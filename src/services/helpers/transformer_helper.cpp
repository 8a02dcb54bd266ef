/*
 * Turns raw phone numbers, durations, timestamps and page links into the forms used for display
 * and queries. The functions are independent of each other, except that both duration formats pad
 * through twoDigits. Date formatting also depends on the app's current language and may change the
 * process's default locale.
 */
#include "services/helpers/transformer_helper.h"

#include "services/helpers/check_helpers.h"
#include "services/helpers/phone_mask.h"
#include "services/localization.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace telvana
{

namespace
{
QString twoDigits(qint64 value)
{
    // Two is a minimum width: 5 gives "05", but 125 stays "125".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString TransformerHelper::clearedPhoneNumber(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return {};
    QString number = *text;
    // A star guarantees at least two pieces, so piece 1 exists but may be empty: "*21*123" splits
    // into "", "21" and "123".
    if (number.contains(QLatin1Char('*')))
        number = number.split(QLatin1Char('*')).value(1);
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
    return number.remove(nonDigits);
}

QString TransformerHelper::prettyDirectionTransformer(const QString &text)
{
    // URIs and star codes leave first, so neither the name check nor the phone mask sees them.
    if (text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('@')) || text.contains(QStringLiteral("//")))
        return text;
    if (checkIsName(text))
        return text;
    if (text.size() <= 5)
        return text;
    return PhoneMask::format(text);
}

QString TransformerHelper::prettyDurationTransformer(qint64 seconds)
{
    // Negative durations count as zero. 3725 seconds are shown as 62 minutes and 05 seconds.
    seconds = std::max<qint64>(seconds, 0);
    return twoDigits(seconds / 60) + QLatin1Char(' ') + translate("min") + QStringLiteral("  ")
        + twoDigits(seconds % 60) + QLatin1Char(' ') + translate("sec") + QLatin1Char(' ');
}

QString TransformerHelper::getTimeFormatFromSeconds(qint64 seconds)
{
    return twoDigits((seconds / 60) % 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

QString TransformerHelper::durationToApproximatelyWordTransformer(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    // The tests for whole days and hours run from the longest span down, so 7200 seconds fail the
    // first and stop at the second, "Less than day ago".
    if (seconds >= 24 * 3600)
        return translate("Less than week ago");
    if (seconds >= 3600)
        return translate("Less than day ago");
    if (seconds < 60)
        return translate("Less than minute ago");
    return translate("Less than hour ago");
}

std::array<qint64, 2> TransformerHelper::getDateFromTo(int days, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    // 86399 is one second less than 24 hours, which makes the end 23:59:59 on a day without a
    // clock change.
    const qint64 to = today.startOfDay().toSecsSinceEpoch() + 86399;
    // Today is one of the counted days: 1 starts today, 7 starts six days earlier.
    const qint64 from = today.addDays(-(days - 1)).startOfDay().toSecsSinceEpoch();
    return { from, to };
}

QString TransformerHelper::prettyDateTransformer(qint64 seconds, const QString &format)
{
    // This replaces the default for the whole process, so each QLocale default-constructed later
    // uses it too, not just this call.
    if (QLocale().language() == QLocale::C || QLocale().language() == QLocale::AnyLanguage)
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const QString language = Localization::instance().language();
    const QLocale locale = language.isEmpty() ? QLocale() : QLocale(language);
    return locale.toString(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime(), format);
}

std::optional<QString> TransformerHelper::getQueryParameterFromUri(const QString &url)
{
    const QUrlQuery query(QUrl(url).query());
    // queryItemValue returns an empty string for a missing item as well, so this test is what
    // separates "?page=" from a URL without the parameter.
    if (!query.hasQueryItem(QStringLiteral("page")))
        return std::nullopt;
    return query.queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded);
}

} // namespace telvana
