/*
 * Interprets one call-list row: its direction, the other party's number and the time to show. The
 * raw type is first reduced to four kinds, and the number and side logic build on that result.
 * sideOf only returns the side; getCallerNumber reads employeeSide, so the side must be stored
 * there first to have an effect.
 */
#include "models/call_abstract.h"

#include "models/iso_date_time.h"
#include "services/helpers/date_time_helper.h"
#include "services/helpers/transformer_helper.h"
#define TELVANA_HAS_TEXT_HELPERS 1

namespace telvana
{

QString CallAbstract::getCallType() const
{
    if (callType == QLatin1String("in") || callType == QLatin1String("transitin"))
        return QStringLiteral("incoming");
    if (callType == QLatin1String("out") || callType == QLatin1String("transitout"))
        return QStringLiteral("outgoing");
    if (callType == QLatin1String("callback"))
        return QStringLiteral("callback");
    return QStringLiteral("internal");
}

QString CallAbstract::getCallerNumber() const
{
    const QString type = getCallType();
    if (type == QLatin1String("outgoing"))
        return dst;
    // While the side is unknown an internal call shows its caller. For 1001 calling 1002, the
    // employee at 1001 sees 1002 only once the side is placed.
    if (type == QLatin1String("internal") && employeeSide == InternalCallSide::placed)
        return dst;
    return caller;
}

namespace
{

// "sip:anna_1001@host" and "anna_1001" name the same line.
QString lineName(const QString &number)
{
    // Trimming comes first so that the scheme is found at the start: " SIP:Anna_1001@host "
    // becomes "anna_1001".
    QString name = number.trimmed();
    if (name.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        name = name.mid(4);
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at >= 0)
        name.truncate(at);
    return name.toLower();
}

bool holds(const QStringList &ownNumbers, const QString &number)
{
    const QString name = lineName(number);
    // An empty number must match nothing; otherwise a row without a caller would match an empty
    // entry among the own numbers.
    if (name.isEmpty())
        return false;
    for (const QString &own : ownNumbers) {
        if (lineName(own) == name)
            return true;
    }
    return false;
}

} // namespace

InternalCallSide CallAbstract::sideOf(const QStringList &ownNumbers) const
{
    if (getCallType() != QLatin1String("internal"))
        return InternalCallSide::unknown;
    // The caller is tested first, so a call between two of the employee's own numbers counts as
    // placed.
    if (holds(ownNumbers, caller))
        return InternalCallSide::placed;
    if (holds(ownNumbers, dst))
        return InternalCallSide::received;
    return InternalCallSide::unknown;
}

#ifdef TELVANA_HAS_TEXT_HELPERS
QString CallAbstract::getClearedPhoneNumber() const
{
    return TransformerHelper::clearedPhoneNumber(getCallerNumber());
}

QString CallAbstract::getFormattedCallerNumber() const
{
    return TransformerHelper::prettyDirectionTransformer(getCallerNumber());
}
#endif

QString CallAbstract::getCallTime(const QDateTime &now) const
{
    // A row reads without checking its date; a screen must not fail on it.
    const auto when = parseIsoDateTime(calldate);
    if (!when)
        return {};
    // The calendar day decides, not the elapsed time: a call at 23:50 looked at ten minutes after
    // midnight already shows its date.
    if (when->date() == now.toLocalTime().date())
        return DateTimeHelper::formatTime(*when);
    return DateTimeHelper::formatDayTime(*when);
}

} // namespace telvana
