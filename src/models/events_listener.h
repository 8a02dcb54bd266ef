#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace telvana
{

using Json = nlohmann::ordered_json;

struct MessengerWSSDialogChat;
struct MessengerWSSMediaError;
struct MessengerWSSMediaUploaded;

// The server events one listener hears from the events channels, one callback
// per kind of event. Any callback may be left empty.
struct EventsListener {
    std::function<void()> onNewDialogEvent;
    std::function<void()> onDialogTakenEvent;
    std::function<void(const QString &dialogId, bool isAutoClosedByTimeout)> onDialogClosedEvent;
    std::function<void(const QString &to, const QString &from)> onOutBoundCallEvent;
    std::function<void(const QString &clientId)> onLiveEvent;
    // The caller and the event's whole "text" object.
    std::function<void(const QString &caller, const Json &text)> onCrmData;
    std::function<void(const QString &originCallerId, const QString &caller, const QString &to,
        const std::optional<QString> &clientId)>
        onTransferCall;
    std::function<void()> onContactsSyncedMiniCrm;
    std::function<void(const MessengerWSSDialogChat &chat)> onChatMessage;
    std::function<void(const MessengerWSSMediaError &error)> onChatMediaMessageError;
    std::function<void(const MessengerWSSMediaUploaded &uploaded)> onChatMediaUploaded;
    std::function<void(const QString &dialogId, const QString &phone)> onReceivedPhoneNumber;
    std::function<void(const QString &dialogId, const std::optional<QString> &clientPhoneNumber)> onReceivedClientData;
    // The name of the employee who handed the dialog over.
    std::function<void(const QString &fromManagerName)> onDialogTransferVrok;
    std::function<void(const QString &sipName)> onStaffWasRemovedFromPowerDialer;
    std::function<void(const QString &sipName)> onStaffWasAddedToPowerDialer;
    std::function<void(const QString &sipName)> onPowerDialerHasNewNumbers;
};

// The side of the events repository that state objects see. A record is
// identified by its pointer: removing it removes exactly that registration.
class EventsListenerRegistry
{
public:
    virtual ~EventsListenerRegistry() = default;
    virtual void addListener(std::shared_ptr<const EventsListener> listener) = 0;
    virtual void removeListener(const std::shared_ptr<const EventsListener> &listener) = 0;
};

} // namespace telvana
