/*
 * Works out a live call's key, elapsed time, display names and status name. The key and the names
 * each come from the first source that has a value, in a fixed order. The duration text is a
 * formatted form of what durationSeconds counts.
 */
#include "models/extended_call.h"

#include "models/crm_call_data.h"
#define TELVANA_HAS_CRM_CALL_DATA 1
#include "services/helpers/transformer_helper.h"
#define TELVANA_HAS_TEXT_HELPERS 1

namespace telvana
{

QString ExtendedCall::keyFor(
    const std::optional<QString> &uniqueIdHeader, const std::optional<QString> &sipCallId, quintptr identity)
{
    if (uniqueIdHeader)
        return *uniqueIdHeader;
    if (sipCallId)
        return *sipCallId;
    return QString::number(identity);
}

qint64 ExtendedCall::durationSeconds(qint64 nowMs) const
{
    // Without this check, a call that has not started would show the time since 1970.
    if (callStart == 0)
        return 0;
    // The result is negative if the clock was set back after the start. Integer division cuts
    // towards zero, so that side is negated first: -1,500 ms becomes 2,000 / 1000 = 2, then -2.
    const qint64 elapsed = nowMs - callStart;
    // Halves away from zero: 1,499 ms is 1 s, 1,500 ms is 2 s.
    return elapsed >= 0 ? (elapsed + 500) / 1000 : -((-elapsed + 500) / 1000);
}

#ifdef TELVANA_HAS_CRM_CALL_DATA
QString ExtendedCall::getOrganizations(const QString &fallback) const
{
    if (crmCallData) {
        const QString names = crmCallData->getOrganizationsNames();
        // CRM data can be present without naming an organisation, so an empty text also leads to
        // the fallback.
        if (!names.isEmpty())
            return names;
    }
    return fallback;
}

#ifdef TELVANA_HAS_TEXT_HELPERS
QString ExtendedCall::getName(const QString &fallback) const
{
    if (clientName)
        return TransformerHelper::prettyDirectionTransformer(*clientName);
    // Both the CRM data and the client name in it may be missing; either case goes on to the
    // fallback.
    if (crmCallData) {
        if (const auto crmName = crmCallData->getClientName())
            return TransformerHelper::prettyDirectionTransformer(*crmName);
    }
    return TransformerHelper::prettyDirectionTransformer(fallback);
}
#endif
#endif

#ifdef TELVANA_HAS_TEXT_HELPERS
QString ExtendedCall::duration(qint64 nowMs) const
{
    // The formatter receives rounded seconds: 59,500 ms arrives as 60, not 59.
    return TransformerHelper::prettyDurationTransformer(durationSeconds(nowMs));
}
#endif

QString extendedCallStatusName(ExtendedCallStatuses status)
{
    switch (status) {
    case ExtendedCallStatuses::init:
        return QStringLiteral("init");
    case ExtendedCallStatuses::connecting:
        return QStringLiteral("connecting");
    case ExtendedCallStatuses::progress:
        return QStringLiteral("progress");
    case ExtendedCallStatuses::ended:
        return QStringLiteral("ended");
    case ExtendedCallStatuses::declined:
        return QStringLiteral("declined");
    case ExtendedCallStatuses::busy:
        // busy shares the final return, which also gives the function a result for a value outside
        // the enum.
        break;
    }
    return QStringLiteral("busy");
}

} // namespace telvana
