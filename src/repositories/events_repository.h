#pragma once

#include "data_providers/events/base_events_data_provider.h"
#include "models/events_listener.h"
#include "models/user.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// The only way from the rest of the application to the server-event channels:
// listeners register here; the core state object connects, disposes and
// destroys the channels.
class EventsRepository : public EventsListenerRegistry
{
public:
    using UserReader = std::function<std::optional<User>()>;

    EventsRepository(UserReader user, std::unique_ptr<BaseEventsDataProvider> provider);
    ~EventsRepository() override;

    void addListener(std::shared_ptr<const EventsListener> listener) override;
    void removeListener(const std::shared_ptr<const EventsListener> &listener) override;

    // Sets the channels up for the stored user and opens them. Throws
    // std::runtime_error without a stored user.
    QCoro::Task<> connect();
    // Closes the channels without waiting; their ids stay.
    void dispose();
    // Removes every listener and closes the channels without waiting; the ids are forgotten.
    void destroy();

    BaseEventsDataProvider &provider() const { return *m_provider; }

private:
    UserReader m_user;
    std::unique_ptr<BaseEventsDataProvider> m_provider;
};

} // namespace telvana
