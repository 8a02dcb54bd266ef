#pragma once

#include "models/missed_call.h"
#include "models/my_call.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace telvana
{

class TelephonyDataStoreRepository;

// What one row of the call history shows.
struct CallHistoryRow {
    QString iconPath; // the call type's icon (an internal call's by its direction)
    QString iconTooltip; // the disposition, translated
    QString title; // the other party's name, or the number
    std::optional<QString> number; // the number under a name, when a name is known
    bool unsuccessful = false; // name and number in red
    // Talk time (my calls; how it ended for an unsuccessful call without talk
    // time) or the scheme name cut short (missed calls).
    QString detail;
    QString detailTooltip; // the whole scheme name (missed calls)
    QString time; // the call time
    bool operator==(const CallHistoryRow &) const = default;
};

// Names and numbers are cut after this many characters, scheme names after the other.
inline constexpr int kCallHistoryNameLength = 40;
inline constexpr int kCallHistorySchemeLength = 17;

// The row of a call of the my-calls tab and of the missed-calls tab. Names
// come from the record, then from the telephony data store; an internal call
// without a client name shows the other party's field as it is.
CallHistoryRow callHistoryRow(
    const MyCall &call, const TelephonyDataStoreRepository &store, const QDateTime &now = QDateTime::currentDateTime());
CallHistoryRow callHistoryRow(const MissedCall &call, const TelephonyDataStoreRepository &store,
    const QDateTime &now = QDateTime::currentDateTime());

} // namespace telvana
