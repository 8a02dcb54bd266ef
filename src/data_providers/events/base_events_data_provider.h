#pragma once

#include "models/events_listener.h"
#include "models/user.h"

#include <QCoroTask>
#include <memory>
#include <vector>

namespace telvana
{

// The registered server-event listeners, in registration order, and the
// channel operations of a platform's events provider.
class BaseEventsDataProvider
{
public:
    virtual ~BaseEventsDataProvider() = default;

    void addListener(std::shared_ptr<const EventsListener> listener);
    // Removes the first registration of exactly this record.
    void removeListener(const std::shared_ptr<const EventsListener> &listener);
    void removeAllListeners();
    const std::vector<std::shared_ptr<const EventsListener>> &listeners() const { return m_listeners; }

    virtual void setup(const User &user) { (void)user; }
    virtual QCoro::Task<> connect() { co_return; }
    virtual QCoro::Task<> dispose(bool needReset = false)
    {
        (void)needReset;
        co_return;
    }

protected:
    // Bumped by every change of the list, so that a dispatch in progress sees it.
    quint64 listenersVersion() const { return m_version; }
    bool isRegistered(const EventsListener *listener) const;

private:
    std::vector<std::shared_ptr<const EventsListener>> m_listeners;
    quint64 m_version = 0;
};

} // namespace telvana
