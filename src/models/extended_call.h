#pragma once

#include "models/sip_call_handle.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace telvana
{

struct CRMCallData;

// Where a call stands, in the application's terms.
enum class ExtendedCallStatuses { init, connecting, progress, ended, declined, busy };

// What kind of call this is. The values keep their positions: 3 is unused.
enum class ExtendedCallTypes { powerDialer = 0, incoming = 1, outgoing = 2, deepLinkSpy = 4 };

// One live call with what the application knows about it. A mutable record
// shared by identity: the VoIP state keeps one per call and changes it in
// place, so it is created with std::make_shared and never copied.
struct ExtendedCall {
    ExtendedCall() = default;
    ExtendedCall(const ExtendedCall &) = delete;
    ExtendedCall &operator=(const ExtendedCall &) = delete;

    ExtendedCallStatuses extendedStatus = ExtendedCallStatuses::progress;
    ExtendedCallTypes extendedType = ExtendedCallTypes::outgoing;
    QString id; // the key in the call map
    // A second identifier of its own, a random UUID (version 4) made with the record.
    QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString number; // the other party's number
    std::optional<QString> clientId;
    std::shared_ptr<SipCallHandle> call;
    qint64 callStart = 0; // Unix milliseconds; 0: not started
    std::optional<QString> clientName;
    std::shared_ptr<const CRMCallData> crmCallData;

    // The call's key: the "X-Uniqueid" header when the call carries one, else
    // the SIP call id, else the decimal text of the call object's identity.
    static QString keyFor(
        const std::optional<QString> &uniqueIdHeader, const std::optional<QString> &sipCallId, quintptr identity);

    // Whole seconds since callStart, rounded half away from zero; 0 while not started.
    qint64 durationSeconds(qint64 nowMs = QDateTime::currentMSecsSinceEpoch()) const;

    // The display texts, over the phone-number and text helpers:
    // the elapsed time ("00 min  00 sec " while not started);
    QString duration(qint64 nowMs = QDateTime::currentMSecsSinceEpoch()) const;
    // the display form of the first present of clientName, the CRM client name, fallback;
    QString getName(const QString &fallback) const;
    // the CRM organisation names when there are any, else the fallback.
    QString getOrganizations(const QString &fallback) const;

    bool isNotSpyType() const { return extendedType != ExtendedCallTypes::deepLinkSpy; }
    bool isIncomingType() const { return extendedType == ExtendedCallTypes::incoming; }
    bool isOutgoingType() const { return extendedType == ExtendedCallTypes::outgoing; }
    bool isHold() const { return call && call->isOnHold(); }
    bool isDialingStatus() const
    {
        return extendedStatus == ExtendedCallStatuses::connecting || extendedStatus == ExtendedCallStatuses::init;
    }
};

using ExtendedCallPtr = std::shared_ptr<ExtendedCall>;

QString extendedCallStatusName(ExtendedCallStatuses status);

} // namespace telvana
