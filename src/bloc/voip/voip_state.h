#pragma once

#include "bloc/abstract_state.h"
#include "bloc/voip/call_map.h"
#include "models/crm_call_data.h"
#include "models/extended_call.h"
#include "models/user.h"

#include <QString>
#include <memory>
#include <optional>

namespace telvana
{

// State of the WebSocket to the SIP server.
enum class KamailioTransportStatus { connected, disconnected, connecting };
// State of the SIP registration.
enum class KamailioRegistrationStatus { failed, registered };

QString kamailioTransportStatusName(KamailioTransportStatus status);
QString kamailioRegistrationStatusName(KamailioRegistrationStatus status);
QString extendedCallTypeName(ExtendedCallTypes type);

// What copyWith changes. Every field left empty keeps its value. The optional
// texts endedCallId, spyClientId and spyClientNumber are doubly optional: the
// outer level says whether the value is given, the inner one may be none.
struct VoIPStateChange {
    // The state.
    std::optional<KamailioTransportStatus> kamailioTransportStatus;
    std::optional<KamailioRegistrationStatus> kamailioRegistrationStatus;
    CallMapPtr callingCalls;
    std::optional<User> user;
    std::optional<bool> isAutoRouteToCallView;
    std::optional<bool> isCloseCallView;
    std::optional<QString> previousActiveCallId;
    std::optional<qint64> activeCallsSessionTime;
    // Sets both the state's kind of the next call and, with `id`, the call's type.
    std::optional<ExtendedCallTypes> extendedType;
    // The new active call is the one `calls` holds under this id (none when none).
    std::optional<QString> activeCallId;
    // The call that ended last; given, it also leaves `calls` and `callingCalls`.
    std::optional<std::optional<QString>> endedCallId;
    std::optional<std::optional<QString>> spyClientId;
    std::optional<std::optional<QString>> spyClientNumber;

    // The call changed in place.
    std::optional<QString> id;
    std::optional<ExtendedCallStatuses> extendedStatus;
    std::shared_ptr<const CRMCallData> crmCallData;
    std::optional<QString> clientName;
    std::optional<QString> number;
    std::optional<qint64> callStart;
    // Given: the call's client id becomes it (a listen-in call only takes it
    // while it has none, and then takes even an empty value).
    std::optional<std::optional<QString>> clientId;
    std::optional<QString> endedCallingCallId; // leaves `callingCalls` only
    std::optional<QString> callingCallId; // joins `callingCalls`
};

// Everything the telephony screens show. The two maps and the call records
// are shared from state to state and changed in place, so equality compares
// them by identity: an in-place change alone publishes nothing, the next
// differing state (at the latest the one-second tick) carries it.
struct VoIPState : AbstractState {
    KamailioTransportStatus kamailioTransportStatus = KamailioTransportStatus::connecting;
    KamailioRegistrationStatus kamailioRegistrationStatus = KamailioRegistrationStatus::failed;
    CallMapPtr callingCalls = std::make_shared<CallMap>();
    CallMapPtr calls = std::make_shared<CallMap>();
    User user;
    bool isAutoRouteToCallView = false;
    std::optional<QString> endedCallId;
    ExtendedCallPtr activeCall;
    QString previousActiveCallId;
    qint64 activeCallsSessionTime = 0;
    ExtendedCallTypes extendedType = ExtendedCallTypes::outgoing;
    bool isCloseCallView = false;
    std::optional<QString> spyClientId;
    std::optional<QString> spyClientNumber;

    bool operator==(const VoIPState &) const = default;

    static VoIPState initial(const User &user)
    {
        VoIPState state;
        state.user = user;
        return state;
    }

    // Applies the change: the call records in place, then the new state.
    VoIPState copyWith(const VoIPStateChange &change) const;

    // Outgoing calls are refused once five calls are live.
    bool disableOutgoingCall() const { return calls->size() > 4; }
    // The ringing and dialling calls and the held calls.
    CallMap getWaitingCalls() const;
    // The held calls other than the active one.
    CallMap getWaitingCallsWithoutActive() const;
    ExtendedCallPtr getSpyCall() const;
    ExtendedCallPtr getCallByNumber(const QString &number) const;
};

} // namespace telvana
