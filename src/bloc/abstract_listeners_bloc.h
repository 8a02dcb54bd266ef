#pragma once

#include "bloc/base_bloc.h"

namespace telvana
{

// A state object that registers listeners when it is created and removes them
// when it closes. Construction has two phases: the constructor sets the object
// up and registers its handlers; init() (called by createBloc()) then calls the
// most derived addListeners(). Each level's override calls the level above
// first, then registers its own record:
//
//   void addListeners() override {
//       AbstractEventsBloc::addListeners();   // life cycle, connectivity, server events
//       m_registry.addListener(m_myListener);
//   }
template <class Event, class State, class Presentation = NoPresentationEvent>
class AbstractListenersBloc : public BaseBloc<Event, State, Presentation>
{
    using Base = BaseBloc<Event, State, Presentation>;

public:
    using Base::Base;

    // The second construction phase; only the first call does anything.
    void init()
    {
        if (m_initialized)
            return;
        m_initialized = true;
        log.d(this, QStringLiteral("constructor"));
        addListeners();
    }

    // Removes the listeners, then closes the state object.
    QCoro::Task<> close() override
    {
        log.d(this, QStringLiteral("close"));
        if (m_initialized && !m_listenersRemoved) {
            m_listenersRemoved = true;
            removeListeners();
        }
        co_await Base::close();
    }

protected:
    virtual void addListeners() { log.d(this, QStringLiteral("addListeners")); }
    virtual void removeListeners() { log.d(this, QStringLiteral("removeListeners")); }

private:
    bool m_initialized = false;
    bool m_listenersRemoved = false;
};

} // namespace telvana
