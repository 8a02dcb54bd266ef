/*
 * Feeds connectivity changes into a state object as virtual calls, one level above the life cycle
 * callbacks. A record of four lambdas enters the registry during init(), after the life cycle
 * record, and leaves it during close() or, failing that, in the destructor.
 */
#pragma once

#include "app/internet_connection_listener.h"
#include "bloc/abstract_lifecycle_bloc.h"

namespace telvana
{

// A state object that also hears the connectivity watcher: override the
// connectivity callbacks it cares about (each of the base only logs its name).
template <class Event, class State, class Presentation = NoPresentationEvent>
class AbstractInternetBloc : public AbstractLifecycleBloc<Event, State, Presentation>
{
    using Base = AbstractLifecycleBloc<Event, State, Presentation>;

public:
    AbstractInternetBloc(State initial, LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet,
        QObject *parent = nullptr)
        : Base(std::move(initial), lifecycle, parent)
        , m_internet(internet)
    {
    }
    ~AbstractInternetBloc() override
    {
        // True here only when the object goes away without close(); the lambdas capture this and
        // must not outlive it.
        if (m_internetRegistered)
            m_internet.removeListener(m_internetListener);
    }

protected:
    void addListeners() override
    {
        Base::addListeners();
        if (!m_internetListener) {
            // The lambdas name virtual methods, so the override is chosen at call time. The record
            // is created once, and the same pointer serves for adding and removing.
            m_internetListener = std::make_shared<const InternetConnectionListener>(InternetConnectionListener {
                .onInternetOnline = [this] { onInternetOnline(); },
                .onInternetOffline = [this] { onInternetOffline(); },
                .onIPAddressChanged = [this] { onIPAddressChanged(); },
                .onNetworkChanged = [this] { onNetworkChanged(); },
            });
        }
        m_internet.addListener(m_internetListener);
        m_internetRegistered = true;
    }

    void removeListeners() override
    {
        Base::removeListeners();
        // The record is null if addListeners() never got as far as building it.
        if (m_internetListener)
            m_internet.removeListener(m_internetListener);
        m_internetRegistered = false;
    }

    // An override that still wants this log line calls the base version, as AuthenticationBloc
    // does.
    virtual void onInternetOnline() { log.d(this, QStringLiteral("onInternetOnline")); }
    virtual void onInternetOffline() { log.d(this, QStringLiteral("onInternetOffline")); }
    virtual void onIPAddressChanged() { log.d(this, QStringLiteral("onIPAddressChanged")); }
    virtual void onNetworkChanged() { log.d(this, QStringLiteral("onNetworkChanged")); }

private:
    // Used again in the destructor, so the registry must outlive this object.
    InternetListenerRegistry &m_internet;
    std::shared_ptr<const InternetConnectionListener> m_internetListener;
    bool m_internetRegistered = false;
};

} // namespace telvana
