/*
 * Stands in for listener registries in tests. Handles are stored in registration order, and
 * notify() calls one chosen callback on them. The Handle parameter sets ownership: the internet
 * and events fakes share their records, while the lifecycle fake holds raw pointers whose records
 * must outlive their registration. A journal given to several fakes records the order in which
 * they were registered with.
 */
#pragma once

#include "app/internet_connection_listener.h"
#include "app/lifecycle_listener_registry.h"
#include "models/events_listener.h"

#include <QStringList>
#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

namespace telvana::test
{

// Keeps registered records in order, like the real sources, and calls them on demand.
template <class Record, class Registry, class Handle = std::shared_ptr<const Record>>
class FakeRegistry : public Registry
{
public:
    explicit FakeRegistry(QStringList *journal = nullptr, QString name = {})
        : m_journal(journal)
        , m_name(name)
    {
    }

    void addListener(Handle listener) override
    {
        if (m_journal)
            m_journal->append(m_name);
        listeners.push_back(std::move(listener));
    }
    void removeListener(std::conditional_t<std::is_pointer_v<Handle>, Handle, const Handle &> listener) override
    {
        // Only the first match goes, so a handle added twice stays registered once.
        auto found = std::find(listeners.begin(), listeners.end(), listener);
        if (found != listeners.end())
            listeners.erase(found);
    }

    // Calls the given callback of every registered record that has it.
    template <class Member, class... Args> void notify(Member member, const Args &...args)
    {
        // Walking a copy lets a callback add or remove listeners without invalidating the loop's
        // iterators.
        const auto snapshot = listeners;
        for (const auto &listener : snapshot)
            if ((*listener).*member)
                ((*listener).*member)(args...);
    }

    std::vector<Handle> listeners;

private:
    QStringList *m_journal;
    QString m_name;
};

using FakeLifecycle = FakeRegistry<AppLifecycleListener, LifecycleListenerRegistry, const AppLifecycleListener *>;
using FakeInternet = FakeRegistry<InternetConnectionListener, InternetListenerRegistry>;
using FakeEvents = FakeRegistry<EventsListener, EventsListenerRegistry>;

} // namespace telvana::test
