#pragma once

#include "bloc/voip/voip_state.h"
#include "models/client.h"
#include "models/crm_call_data.h"
#include "models/extended_call.h"

#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

// Placing calls.
struct CallTheNumberVoipEvent {
    QString number;
    QString clientId; // "" when unknown
    ExtendedCallTypes type = ExtendedCallTypes::outgoing;
};
struct CallClientVoipEvent {
    Client client;
    ExtendedCallTypes type = ExtendedCallTypes::outgoing; // only logged
    std::optional<QString> number;
};

// Controls of one call (the id is the call's key in the call map).
struct AcceptCallControlVoIPEvent {
    QString id;
    bool isManual = false; // only logged
};
struct DeclineCallControlVoIPEvent {
    QString id;
};
struct EndCallControlVoIPEvent {
    QString id;
    bool isFromNativeScreen = false; // no effect on the desktop
};
struct MuteCallControlVoipEvent {
    QString id;
    bool isFromNativeScreen = false;
};
struct UnmuteCallControlVoipEvent {
    QString id;
    bool isFromNativeScreen = false;
};
struct HoldCallControlVoipEvent {
    QString id;
};
struct UnholdCallControlVoipEvent {
    QString id;
};
struct ChangeActiveControlVoipEvent {
    QString id;
    bool unHoldActiveCall = false;
};
struct SendDTMFVoipEvent {
    QString tone;
};
struct EndAllCallsVoIPEvent {
};
struct AutoRouteToCallViewEvent {
    bool isAutoRouteToCallView = false;
};
struct CloseCallViewVoIPEvent {
    bool isCloseCallView = false;
};
struct EndSpyCallEvent {
};
struct ReconnectVoIPEvent {
};

// Handing the active call over.
struct BlindTransferVoipEvent {
    QString number; // the target
};
// Joins the active call with the held call `id`.
struct AttendedTransferTheNumberVoipEvent {
    QString id;
};

// Caller identification, also sent by the core state object.
struct SetClientDataFromTelephonyEvent {
    QString number;
    QString clientId;
    QString from;
    QString to;
};
struct SetCrmDataToCallVoIPEvent {
    QString number;
    CRMCallData crmCallData;
};
struct SetClientNameToCallVoIPEvent {
    QString number;
    QString clientName;
};
// A client saved for a caller's number: the telephony data of the number
// names the client, its contact id and its organisations ("Edit contact").
struct SetClientTelephonyDataVoIPEvent {
    QString number;
    QString name;
    std::optional<qint64> contactId;
    QString organizations; // names joined with ", "
};
// A client deleted: the live calls it named show their numbers again, and
// the telephony data forgets every entry of it.
struct ForgetClientVoIPEvent {
    qint64 contactId = 0;
};
struct SetActiveCallNumberAfterTransferEvent {
    QString number;
    QString to;
    QString externalFrom;
    std::optional<QString> clientId;
};

// Raised by the state object itself from the SIP reports, its ticker and
// its own steps; nobody else sends them.
namespace voip_internal
{

struct BusyCallControlVoipEvent {
    QString id;
    ExtendedCallTypes type = ExtendedCallTypes::outgoing; // not read
};
struct TransportConnectedEvent {
};
struct TransportConnectingEvent {
};
struct TransportDisconnectedEvent {
};
struct TransportRegistrationStatusChangedEvent {
    KamailioRegistrationStatus status = KamailioRegistrationStatus::failed;
};
struct GetCrmDataByNumberVoIPEvent {
    QString id;
    QString number;
};
struct TickCallVoipEvent {
};
// The events of the SIP call reports.
struct IncomingCallVoIPEvent {
    QString id;
    QString number;
};
struct ConnectingCallVoIPEvent {
    QString id;
    QString number;
};
struct ProgressCallVoIPEvent {
    QString id;
    QString number;
};
struct OutgoingCallVoIPEvent {
    QString id;
    QString number;
};
struct EndCallVoIPEvent {
    QString id;
    QString number;
};
struct MuteCallVoipEvent {
    QString id;
    QString number;
};
struct UnmuteCallVoipEvent {
    QString id;
    QString number;
};
// A listen-in call opened from a deep link.
struct SpyCallTheNumberVoipEvent {
    QString number;
    QString spyId;
    ExtendedCallTypes type = ExtendedCallTypes::deepLinkSpy;
    std::optional<QString> clientId;
};
// The far end's answer to the REFER of a blind transfer of call `id`
// (accepted: a 2xx answer or a first report of the new call).
struct BlindTransferAnsweredEvent {
    QString id;
    bool accepted = false;
    int code = 0;
    QString reason;
};
// A listen-in call the SIP server refused (404 or 603).
struct SpyCallConnectFailedEvent {
    QString id;
    QString number;
};

} // namespace voip_internal

using VoIPEvent = std::variant<CallTheNumberVoipEvent, CallClientVoipEvent, AcceptCallControlVoIPEvent,
    DeclineCallControlVoIPEvent, EndCallControlVoIPEvent, MuteCallControlVoipEvent, UnmuteCallControlVoipEvent,
    HoldCallControlVoipEvent, UnholdCallControlVoipEvent, ChangeActiveControlVoipEvent, SendDTMFVoipEvent,
    EndAllCallsVoIPEvent, AutoRouteToCallViewEvent, CloseCallViewVoIPEvent, EndSpyCallEvent, ReconnectVoIPEvent,
    SetClientDataFromTelephonyEvent, SetCrmDataToCallVoIPEvent, SetClientNameToCallVoIPEvent,
    SetClientTelephonyDataVoIPEvent, ForgetClientVoIPEvent, SetActiveCallNumberAfterTransferEvent,
    voip_internal::BusyCallControlVoipEvent, voip_internal::TransportConnectedEvent,
    voip_internal::TransportConnectingEvent, voip_internal::TransportDisconnectedEvent,
    voip_internal::TransportRegistrationStatusChangedEvent, voip_internal::GetCrmDataByNumberVoIPEvent,
    voip_internal::TickCallVoipEvent, voip_internal::IncomingCallVoIPEvent, voip_internal::ConnectingCallVoIPEvent,
    voip_internal::ProgressCallVoIPEvent, voip_internal::OutgoingCallVoIPEvent, voip_internal::EndCallVoIPEvent,
    voip_internal::MuteCallVoipEvent, voip_internal::UnmuteCallVoipEvent, voip_internal::SpyCallConnectFailedEvent,
    BlindTransferVoipEvent, AttendedTransferTheNumberVoipEvent, voip_internal::SpyCallTheNumberVoipEvent,
    voip_internal::BlindTransferAnsweredEvent>;

// One-shot notices beside the states.
enum class VoIPError { connectToSpyError, spyCallExistError };

struct VoIPPresentationError {
    VoIPError error = VoIPError::connectToSpyError;
    bool operator==(const VoIPPresentationError &) const = default;
};

// An alert for the employee with its text already translated.
struct VoIPPresentationAlert {
    QString message;
    bool operator==(const VoIPPresentationAlert &) const = default;
};

using VoIPPresentationEvent = std::variant<VoIPPresentationError, VoIPPresentationAlert>;

// The alert text of an error (translated by the screen that shows it).
inline const char *voipErrorPhrase(VoIPError error)
{
    return error == VoIPError::connectToSpyError ? "Failed to connect to the dialog, please try again"
                                                 : "Finish the call before starting to listen to a new one";
}

} // namespace telvana
