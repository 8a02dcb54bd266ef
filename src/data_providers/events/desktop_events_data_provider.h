#pragma once

#include "data_providers/events/base_events_data_provider.h"
#include "data_providers/events/events_web_socket_channel.h"

#include <QString>
#include <memory>

namespace telvana
{

// Where the two channels live: the notifications channel per project and the
// messenger chat channel per messenger id; `host` is the events host.
struct EventsChannelAddresses {
    QString notifications;
    QString messenger;
    QString host;

    // From the build-time configuration (wssMessageNotify, wssMessageChat, wss).
    static EventsChannelAddresses fromBuild();
};

// The desktop's events provider: the notifications channel and the messenger
// channel (each made at its first setup and kept), and the dispatcher that
// turns each message into a call of every registered listener.
class DesktopEventsDataProvider : public BaseEventsDataProvider
{
public:
    explicit DesktopEventsDataProvider(
        EventsChannelAddresses addresses = EventsChannelAddresses::fromBuild(), EventsReconnectPolicy policy = {});
    ~DesktopEventsDataProvider() override;

    void setup(const User &user) override;
    QCoro::Task<> connect() override;
    QCoro::Task<> dispose(bool needReset = false) override;

    // The dispatcher of one text message from either channel.
    void onData(const QString &message);

    EventsWebSocketChannel *notificationsChannel() const { return m_notifications.get(); }
    EventsWebSocketChannel *messengerChannel() const { return m_messenger.get(); }

private:
    // Serves one listener; throws on a missing member or one of the wrong type.
    // Returns false when the kind is none of the known ones.
    bool deliver(const EventsListener &listener, const QString &eventId, const Json &message);

    EventsChannelAddresses m_addresses;
    EventsReconnectPolicy m_policy;
    std::unique_ptr<EventsWebSocketChannel> m_notifications;
    std::unique_ptr<EventsWebSocketChannel> m_messenger;
};

// The events provider of this platform.
std::unique_ptr<BaseEventsDataProvider> createEventsDataProvider();

} // namespace telvana
