#pragma once

#include "bloc/core/core_event.h"

#include <QObject>
#include <utility>

namespace telvana
{

// The broadcast stream of the core state object's server events for the
// messenger. Subscribers see only the events put after they subscribed;
// after close() nothing more is put.
class CoreEventStream : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void put(const CoreStreamEvent &event)
    {
        if (m_closed)
            return;
        const CoreStreamEvent *outer = std::exchange(m_current, &event);
        Q_EMIT eventPut();
        m_current = outer;
    }

    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        Q_EMIT closed();
    }
    bool isClosed() const { return m_closed; }

    // Calls onEvent(const CoreStreamEvent &) with every later event while context lives.
    template <class F> QMetaObject::Connection subscribe(QObject *context, F onEvent)
    {
        return QObject::connect(this, &CoreEventStream::eventPut, context, [this, onEvent = std::move(onEvent)]() {
            if (m_current)
                onEvent(*m_current);
        });
    }

Q_SIGNALS:
    void eventPut();
    void closed();

private:
    const CoreStreamEvent *m_current = nullptr;
    bool m_closed = false;
};

} // namespace telvana
