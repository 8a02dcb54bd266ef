/*
 * Keeps the list of event listeners and raises m_version whenever an entry is added or removed.
 * Null listeners are ignored.
 */
#include "data_providers/events/base_events_data_provider.h"

#include <algorithm>

namespace telvana
{

void BaseEventsDataProvider::addListener(std::shared_ptr<const EventsListener> listener)
{
    if (!listener)
        return;
    // Duplicates are not filtered out: a listener added twice needs two removals.
    m_listeners.push_back(std::move(listener));
    ++m_version;
}

void BaseEventsDataProvider::removeListener(const std::shared_ptr<const EventsListener> &listener)
{
    if (!listener)
        return;
    const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    m_listeners.erase(it);
    ++m_version;
}

void BaseEventsDataProvider::removeAllListeners()
{
    m_listeners.clear();
    ++m_version;
}

bool BaseEventsDataProvider::isRegistered(const EventsListener *listener) const
{
    // Compares addresses, not contents, so an equal copy of a listener does not count as
    // registered.
    return std::any_of(
        m_listeners.begin(), m_listeners.end(), [listener](const auto &entry) { return entry.get() == listener; });
}

} // namespace telvana
