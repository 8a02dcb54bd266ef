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
    return getCallType() == QLatin1String("outgoing") ? dst : caller;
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
    if (when->date() == now.toLocalTime().date())
        return DateTimeHelper::formatTime(*when);
    return DateTimeHelper::formatDayTime(*when);
}

} // namespace telvana
