#pragma once

#include "models/crm_call_data.h"
#include "models/extended_call.h"

#include <QList>
#include <QString>
#include <optional>

namespace telvana
{

// What the core state object needs of the VoIP state object: its calls as
// the hotkeys read them, and the events it adds to it. The VoIP state object
// (or an adapter over it) implements this when the "/core" route wires them.
class CoreVoIPLink
{
public:
    // One call of the VoIP state as the hotkeys and the CRM look-up read it.
    struct Call {
        QString id; // the key under which the VoIP state keeps the call
        QString number;
        ExtendedCallTypes type = ExtendedCallTypes::outgoing;
        ExtendedCallStatuses status = ExtendedCallStatuses::init;
    };

    virtual ~CoreVoIPLink() = default;

    virtual bool isClosed() const = 0;
    // The calls that ring in or are being dialled out, in the VoIP state's
    // order (the hotkeys act on them), and the active one.
    virtual QList<Call> callingCalls() const = 0;
    virtual std::optional<Call> activeCall() const = 0;
    // Whether any call is live, connected or not.
    virtual bool hasLiveCalls() const { return !callingCalls().isEmpty(); }

    virtual void acceptCall(const QString &id) = 0; // AcceptCallControlVoIPEvent(id, true)
    virtual void declineCall(const QString &id) = 0; // DeclineCallControlVoIPEvent(id)
    virtual void endCall(const QString &id) = 0; // EndCallControlVoIPEvent(id, false)
    virtual void endAllCalls() = 0; // EndAllCallsVoIPEvent
    virtual void reconnect() = 0; // ReconnectVoIPEvent

    // SetClientDataFromTelephonyEvent
    virtual void deliverCallerData(
        const QString &number, const QString &clientId, const QString &from, const QString &to)
        = 0;
    // SetActiveCallNumberAfterTransferEvent
    virtual void deliverTransferResult(
        const QString &number, const QString &to, const QString &externalFrom, const std::optional<QString> &clientId)
        = 0;
    // SetClientNameToCallVoIPEvent
    virtual void deliverClientName(const QString &number, const QString &name) = 0;
    // SetCrmDataToCallVoIPEvent
    virtual void deliverCrmData(const QString &number, const CRMCallData &data) = 0;
};

// What the core state object needs of the power dialer.
class CorePowerDialerLink
{
public:
    virtual ~CorePowerDialerLink() = default;
    virtual void load() = 0; // PowerDialerLoadEvent
};

// What the core state object needs of the application-settings state object.
class CoreApplicationSettingsLink
{
public:
    virtual ~CoreApplicationSettingsLink() = default;
    virtual void updateAppSize(int width, int height) = 0; // ApplicationSettingsUpdateAppSizeEvent
};

// A hotkey call counts while it rings or is being set up.
inline bool isHotkeyLiveStatus(ExtendedCallStatuses status)
{
    return status == ExtendedCallStatuses::progress || status == ExtendedCallStatuses::connecting
        || status == ExtendedCallStatuses::init;
}

} // namespace telvana
