#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace telvana
{

// Which tab of the call history a list belongs to.
enum class CallsListType { my, missed };

// Which side of an internal call the signed-in employee was on. The service's
// record names only the caller and the destination, both extensions; the
// call-history repository tells the sides apart by the employee's own numbers.
enum class InternalCallSide { unknown, placed, received };

// One row of a call list: the employee's own calls (MyCall) or the missed calls
// (MissedCall). Read only. Equality over the seven texts; the contact id takes no part.
struct CallAbstract {
    QString clientId; // empty when none
    QString calldate; // as the service writes it
    QString caller; // the calling number
    QString dst; // the called number
    QString callType; // the service's raw type: "in", "transitin", "out", "transitout", "callback", ...
    QString disposition; // e.g. "ANSWERED"
    QString clientName; // empty when unknown
    std::optional<qint64> orvntContactId;
    // Not part of the service's record: set by the call-history repository.
    InternalCallSide employeeSide = InternalCallSide::unknown;

    bool operator==(const CallAbstract &o) const
    {
        return clientId == o.clientId && calldate == o.calldate && caller == o.caller && dst == o.dst
            && callType == o.callType && disposition == o.disposition && clientName == o.clientName;
    }

    // "incoming", "outgoing", "callback" or "internal" (anything else), compared exactly.
    QString getCallType() const;
    // The other party's number: dst for an outgoing call and for an internal
    // call the employee placed, otherwise caller.
    QString getCallerNumber() const;
    // For an internal call: placed when `ownNumbers` holds its caller, received
    // when it holds its destination; unknown otherwise and for other calls.
    // Numbers compare without a "sip:" scheme and a host part.
    InternalCallSide sideOf(const QStringList &ownNumbers) const;
    // The digits of the other party's number, and its display form (over the
    // phone-number helpers).
    QString getClearedPhoneNumber() const;
    QString getFormattedCallerNumber() const;
    // "HH:mm" for a call of today (local time), otherwise "yyyy-MM-dd HH:mm";
    // the empty text when calldate is not a date-time.
    QString getCallTime(const QDateTime &now = QDateTime::currentDateTime()) const;
};

} // namespace telvana
