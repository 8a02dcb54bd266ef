/*
 * Receives server events over up to two web socket channels and passes them to the registered
 * listeners. setup() creates the channels and must come before connect() and dispose(), which skip
 * a channel that does not exist. Both channels feed onData, which parses a message once and offers
 * it to the listeners in turn; deliver() then picks the callback by event id and reads the fields
 * it needs. Errors are logged here and do not reach the caller.
 */
#include "data_providers/events/desktop_events_data_provider.h"

#include "app/app_logs.h"
#include "env_values.h"
#include "models/json_read.h"
#include "models/messenger_wss_dialog_chat.h"
#include "models/messenger_wss_media_error.h"
#include "models/messenger_wss_media_uploaded.h"

#include <stdexcept>

namespace telvana
{

namespace
{

// Derives from std::runtime_error so that onData's std::exception handler logs it with the event
// id.
class MissingCallbackError : public std::runtime_error
{
public:
    explicit MissingCallbackError(const QString &eventId)
        : std::runtime_error("no callback for " + eventId.toStdString())
    {
    }
};

const Json &textObject(const Json &message)
{
    return json::reqObject(message, "text");
}

// Calls `callback` when present; otherwise fails only when `required`.
template <typename Callback, typename... Args>
void call(const Callback &callback, bool required, const QString &eventId, Args &&...args)
{
    if (!callback) {
        if (required)
            throw MissingCallbackError(eventId);
        return;
    }
    callback(std::forward<Args>(args)...);
}

} // namespace

EventsChannelAddresses EventsChannelAddresses::fromBuild()
{
    // The values are matched to the fields by position, so the order here must follow the
    // struct's; as all three are QString, a swap would still compile.
    return { QString::fromUtf8(env_values::wssMessageNotify), QString::fromUtf8(env_values::wssMessageChat),
        QString::fromUtf8(env_values::wss) };
}

DesktopEventsDataProvider::DesktopEventsDataProvider(EventsChannelAddresses addresses, EventsReconnectPolicy policy)
    : m_addresses(std::move(addresses))
    , m_policy(std::move(policy))
{
}

DesktopEventsDataProvider::~DesktopEventsDataProvider() = default;

void DesktopEventsDataProvider::setup(const User &user)
{
    try {
        const auto handler = [this](const QString &message) { onData(message); };
        // A channel is created on the first call only; a later setup() keeps it and just gives it
        // the new user id.
        if (!m_notifications)
            m_notifications = std::make_unique<EventsWebSocketChannel>(
                m_addresses.notifications, m_addresses.host, handler, m_policy);
        m_notifications->setup(QString::number(user.id));
        // The messenger channel needs a vrokId, so for a user without one this call does not
        // create it.
        if (user.vrokId) {
            if (!m_messenger)
                m_messenger = std::make_unique<EventsWebSocketChannel>(
                    m_addresses.messenger, m_addresses.host, handler, m_policy);
            m_messenger->setup(*user.vrokId);
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("setup"), error);
    }
}

QCoro::Task<> DesktopEventsDataProvider::connect()
{
    try {
        // The channels connect one after the other. If the first throws, the second is not tried,
        // and the error ends in the log.
        if (m_notifications)
            co_await m_notifications->connect();
        if (m_messenger)
            co_await m_messenger->connect();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("connect"), error);
    }
}

QCoro::Task<> DesktopEventsDataProvider::dispose(bool needReset)
{
    try {
        if (m_notifications)
            co_await m_notifications->dispose(needReset);
        if (m_messenger)
            co_await m_messenger->dispose(needReset);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("dispose"), error);
    }
}

void DesktopEventsDataProvider::onData(const QString &message)
{
    QString eventId;
    Json decoded;
    try {
        // A message that is not JSON or has no "eventid" string is logged and dropped here, before
        // a listener sees it.
        decoded = json::parse(message.toStdString());
        eventId = json::reqString(decoded, "eventid");
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("onData: data:") + message, error);
        return;
    }
    // "text" is optional at this point, as some events carry their data at the top level; this
    // copy serves the log only.
    const QString text
        = decoded.contains("text") ? QString::fromStdString(decoded["text"].dump()) : QStringLiteral("null");
    log.d(this, QStringLiteral("onData event:%1 text:%2 listeners:%3").arg(eventId, text).arg(listeners().size()));

    // A listener removed by a callback of this dispatch hears nothing more of
    // it; one added meanwhile hears the next message. The rest go on.
    const auto snapshot = listeners();
    // The snapshot shares ownership, so a listener that removes itself stays alive until its
    // callback returns, and a change of the real list cannot break this loop.
    for (const auto &listener : snapshot) {
        if (!isRegistered(listener.get()))
            continue;
        // The try block is inside the loop so that one listener's failure does not keep the
        // message from the next.
        try {
            if (!deliver(*listener, eventId, decoded))
                log.w(this, QStringLiteral("onData: Unknown event:") + eventId);
        } catch (const std::exception &error) {
            log.e(this, QStringLiteral("onData:listeners data:") + message, error);
        } catch (...) {
            log.e(this, QStringLiteral("onData:listeners data:") + message, "unknown failure");
        }
    }
}

// Returns false only for an unknown event id. A known event without its callback either returns
// true or, where the callback is mandatory, throws MissingCallbackError. Callbacks are tested
// before the fields are read, so a malformed message causes no error for a listener that ignores
// the event.
bool DesktopEventsDataProvider::deliver(const EventsListener &l, const QString &id, const Json &m)
{
    using namespace json;
    if (id == QLatin1String("new_dialog_vrok")) {
        call(l.onNewDialogEvent, true, id);
    } else if (id == QLatin1String("dialog_taken_vrok")) {
        call(l.onDialogTakenEvent, false, id);
    } else if (id == QLatin1String("dialog_closed_vrok")) {
        if (!l.onDialogClosedEvent)
            return true;
        const Json &t = textObject(m);
        l.onDialogClosedEvent(reqString(t, "dialog_id"), reqBool(t, "isAutoClosedByTimeout"));
    } else if (id == QLatin1String("outboundCall")) {
        if (!l.onOutBoundCallEvent)
            return true;
        const Json &t = textObject(m);
        l.onOutBoundCallEvent(reqString(t, "to"), reqString(t, "from"));
    } else if (id == QLatin1String("live")) {
        if (!l.onLiveEvent)
            return true;
        l.onLiveEvent(reqString(reqObject(textObject(m), "data"), "clientId"));
    } else if (id == QLatin1String("crmData")) {
        if (!l.onCrmData)
            return true;
        const Json &t = textObject(m);
        // The callback gets a copy of the whole "text" object besides the caller, as its other
        // fields are not interpreted here.
        l.onCrmData(reqString(t, "caller"), Json(t));
    } else if (id == QLatin1String("transferCall")) {
        if (!l.onTransferCall)
            return true;
        const Json &t = textObject(m);
        // Only clientId may be missing; the other three are required.
        l.onTransferCall(
            reqString(t, "originClid"), reqString(t, "caller"), reqString(t, "to"), optStringOrNone(t, "clientId"));
    } else if (id == QLatin1String("contactsSyncedMiniCrm")) {
        call(l.onContactsSyncedMiniCrm, false, id);
    } else if (id == QLatin1String("message_from_vrok")) {
        if (!l.onChatMessage)
            throw MissingCallbackError(id);
        l.onChatMessage(MessengerWSSDialogChat::fromJson(textObject(m)));
    } else if (id == QLatin1String("message_media_download_fail")) {
        if (!l.onChatMediaMessageError)
            return true;
        // The two media events hand over the whole message, whereas onChatMessage gets only its
        // "text" object.
        l.onChatMediaMessageError(MessengerWSSMediaError::fromJson(m));
    } else if (id == QLatin1String("message_media_uploaded")) {
        if (!l.onChatMediaUploaded)
            return true;
        l.onChatMediaUploaded(MessengerWSSMediaUploaded::fromJson(m));
    } else if (id == QLatin1String("receivedPhoneNumber")) {
        if (!l.onReceivedPhoneNumber)
            throw MissingCallbackError(id);
        const Json &t = textObject(m);
        l.onReceivedPhoneNumber(reqString(t, "dialog_id"), reqString(t, "phone"));
    } else if (id == QLatin1String("receivedClientData")) {
        if (!l.onReceivedClientData)
            throw MissingCallbackError(id);
        const Json &t = textObject(m);
        // The key is "dialogId" here but "dialog_id" in receivedPhoneNumber; the two spellings are
        // not interchangeable.
        l.onReceivedClientData(reqString(t, "dialogId"), optStringOrNone(t, "clientPhoneNumber"));
    } else if (id == QLatin1String("dialog_transfer_vrok")) {
        if (!l.onDialogTransferVrok)
            throw MissingCallbackError(id);
        l.onDialogTransferVrok(reqString(textObject(m), "from_manager_fio"));
    } else if (id == QLatin1String("staffWasRemovedFromPowerDialer")) {
        // The power dialer events have "sipname" at the top level of the message, so textObject is
        // not used for them.
        if (l.onStaffWasRemovedFromPowerDialer)
            l.onStaffWasRemovedFromPowerDialer(reqString(m, "sipname"));
    } else if (id == QLatin1String("staffWasAddedToPowerDialer")) {
        if (l.onStaffWasAddedToPowerDialer)
            l.onStaffWasAddedToPowerDialer(reqString(m, "sipname"));
    } else if (id == QLatin1String("powerDialerHasNewNumbers")) {
        if (l.onPowerDialerHasNewNumbers)
            l.onPowerDialerHasNewNumbers(reqString(m, "sipname"));
    } else {
        // onData logs the unknown id once for each listener, so with three listeners the warning
        // appears three times.
        return false;
    }
    return true;
}

// Callers get the base type and need not name the desktop class; the new provider has no channels
// until setup() is called.
std::unique_ptr<BaseEventsDataProvider> createEventsDataProvider()
{
    return std::make_unique<DesktopEventsDataProvider>();
}

} // namespace telvana
