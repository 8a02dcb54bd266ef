/*
 * Turns a call record into the texts and flags of one history row. Both overloads start from
 * commonRow, which fills icon, title, number and time, and then add what differs: a call of the
 * user gets the red flag with a talk time or an outcome, a missed call gets its scheme name. The
 * caller supplies the name store and the moment the call time is measured against.
 */
#include "bloc/call_history/call_history_rules.h"

#include "repositories/telephony_data_store_repository.h"
#include "services/helpers/call_abstract_display_extension.h"
#include "services/helpers/str_helper.h"
#include "services/localization.h"

namespace telvana
{

namespace
{

// The call type's icon; an internal call whose side is known shows its direction.
QString iconName(const CallAbstract &call)
{
    const QString type = call.getCallType();
    if (type != QLatin1String("internal"))
        return type;
    // An unknown side leaves the switch and falls through to the plain "internal" icon.
    switch (call.employeeSide) {
    case InternalCallSide::placed:
        return QStringLiteral("internal_outgoing");
    case InternalCallSide::received:
        return QStringLiteral("internal_incoming");
    case InternalCallSide::unknown:
        break;
    }
    return type;
}

CallHistoryRow commonRow(
    const CallAbstract &call, bool isInternalCall, const TelephonyDataStoreRepository &store, const QDateTime &now)
{
    CallHistoryRow row;
    row.iconPath = QStringLiteral("assets/images/call_statuses_and_types/") + iconName(call) + QStringLiteral(".svg");
    row.iconTooltip = translate(call.disposition);
    // The name in the record wins; the store is asked only when that name is empty.
    const QString name = !call.clientName.isEmpty()
        ? call.clientName
        : CallAbstractDisplayExtension::getDisplayName(call, isInternalCall, store);
    row.title = StrHelper::ellipsis(kCallHistoryNameLength, name);
    // Otherwise number stays without a value, and the view adds no second line.
    if (CallAbstractDisplayExtension::shouldShowPhoneNumber(call, store))
        row.number = StrHelper::ellipsis(kCallHistoryNameLength, call.getFormattedCallerNumber());
    row.time = call.getCallTime(now);
    return row;
}

} // namespace

CallHistoryRow callHistoryRow(const MyCall &call, const TelephonyDataStoreRepository &store, const QDateTime &now)
{
    CallHistoryRow row = commonRow(call, call.isInternal(), store, now);
    row.unsuccessful = call.isNotSuccessFullCall();
    // A call that was never talked on says how it ended, not a talk time of zero.
    row.detail = row.unsuccessful && call.billsec == 0 ? translate(call.disposition) : call.getDuration();
    return row;
}

CallHistoryRow callHistoryRow(const MissedCall &call, const TelephonyDataStoreRepository &store, const QDateTime &now)
{
    // A missed call is looked up as not internal, and unsuccessful keeps its default of false, so
    // its row is not red.
    CallHistoryRow row = commonRow(call, false, store, now);
    row.detail = StrHelper::ellipsis(kCallHistorySchemeLength, call.schemeName);
    row.detailTooltip = call.schemeName;
    return row;
}

} // namespace telvana
