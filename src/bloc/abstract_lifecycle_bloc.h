/*
 * Passes the application's life cycle changes to a state object as virtual calls. This is the
 * lowest level that registers a record: the connectivity and server event levels build on it and
 * call its addListeners() and removeListeners() before handling their own records.
 */
#pragma once

#include "app/lifecycle_listener_registry.h"
#include "bloc/abstract_listeners_bloc.h"

namespace telvana
{

// A state object that hears the application's life cycle: override the
// on...Lifecycle callbacks it cares about (each of the base only logs its name).
template <class Event, class State, class Presentation = NoPresentationEvent>
class AbstractLifecycleBloc : public AbstractListenersBloc<Event, State, Presentation>
{
    using Base = AbstractListenersBloc<Event, State, Presentation>;

public:
    AbstractLifecycleBloc(State initial, LifecycleListenerRegistry &lifecycle, QObject *parent = nullptr)
        : Base(std::move(initial), parent)
        , m_lifecycle(lifecycle)
    {
    }
    ~AbstractLifecycleBloc() override
    {
        // Never leave a record that calls into a destroyed object.
        if (m_lifecycleRegistered)
            m_lifecycle.removeListener(m_lifecycleListener.get());
    }

protected:
    void addListeners() override
    {
        Base::addListeners();
        if (!m_lifecycleListener) {
            // Designated initializers must follow the order in which AppLifecycleListener declares
            // its fields, or the code does not compile.
            m_lifecycleListener = std::make_shared<const AppLifecycleListener>(AppLifecycleListener {
                .onDetached = [this] { onDetachedLifecycle(); },
                .onResumed = [this] { onResumedLifecycle(); },
                .onInactive = [this] { onInactiveLifecycle(); },
                .onHidden = [this] { onHiddenLifecycle(); },
                .onPaused = [this] { onPausedLifecycle(); },
            });
        }
        // The registry receives a plain pointer, which gives it no share in ownership.
        // m_lifecycleListener therefore has to keep the record alive for as long as it is
        // registered.
        m_lifecycle.addListener(m_lifecycleListener.get());
        m_lifecycleRegistered = true;
    }

    void removeListeners() override
    {
        // Runs the base step first, which at this level only writes a log line.
        Base::removeListeners();
        if (m_lifecycleListener)
            m_lifecycle.removeListener(m_lifecycleListener.get());
        m_lifecycleRegistered = false;
    }

    virtual void onDetachedLifecycle() { log.d(this, QStringLiteral("onDetachedLifecycle")); }
    virtual void onResumedLifecycle() { log.d(this, QStringLiteral("onResumedLifecycle")); }
    virtual void onInactiveLifecycle() { log.d(this, QStringLiteral("onInactiveLifecycle")); }
    virtual void onHiddenLifecycle() { log.d(this, QStringLiteral("onHiddenLifecycle")); }
    virtual void onPausedLifecycle() { log.d(this, QStringLiteral("onPausedLifecycle")); }

private:
    LifecycleListenerRegistry &m_lifecycle;
    // Members are destroyed after the destructor's body, so the record still exists while the
    // destructor removes it.
    std::shared_ptr<const AppLifecycleListener> m_lifecycleListener;
    // True from a completed addListeners() until removeListeners(); tells the destructor whether a
    // record is still registered.
    bool m_lifecycleRegistered = false;
};

} // namespace telvana
