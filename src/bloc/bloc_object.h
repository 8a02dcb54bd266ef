#pragma once

#include <QObject>

namespace telvana
{

// The Qt side of every state object. Templates cannot carry signals, so the
// signals live here without arguments; Bloc<Event, State>::subscribe() and
// subscribePresentation() hand the typed value to a callback.
class BlocObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // A new state was emitted; state() holds it.
    void stateChanged();
    // A one-shot presentation event (snack bar, dialog) was emitted.
    void presentationEventEmitted();
    // close() has finished: no handler runs any more and nothing is emitted.
    void closed();
    // The last running handler finished (close() waits for it).
    void handlersIdle();
};

} // namespace telvana
