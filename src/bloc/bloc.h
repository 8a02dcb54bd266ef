#pragma once

// The state object of every feature: typed events in, states out.
//
//   struct Increment { int by = 1; };
//   struct Reset {};
//   using CounterEvent = std::variant<Increment, Reset>;
//   struct CounterState { int value = 0; bool operator==(const CounterState &) const = default; };
//
//   class CounterBloc : public Bloc<CounterEvent, CounterState> {
//   public:
//       CounterBloc() : Bloc(CounterState{}) {
//           on<Increment>(&CounterBloc::onIncrement, EventMode::sequential);
//           on<Reset>(&CounterBloc::onReset);
//       }
//   private:
//       QCoro::Task<> onIncrement(Increment event, Emitter emitter) {
//           co_await something();             // other handlers may run meanwhile:
//           auto next = state();              // read state() again after every co_await
//           next.value += event.by;
//           emitter(next);                    // ignored once this run is replaced or the object closed
//       }
//       ...
//   };
//
//   auto counter = createBloc<CounterBloc>();
//   counter->subscribe(view, [view](const CounterState &s) { view->render(s); });
//   counter->add(Increment{2});
//   co_await counter->close();               // before the object is destroyed
//
// Rules:
// - Event is one event struct or a std::variant of them; one handler per event type.
// - A handler is a QCoro::Task<> coroutine taking the event and an Emitter BY VALUE
//   (a reference parameter would dangle after the first co_await).
// - add() starts the handler at once, up to its first co_await.
// - The mode of a handler decides what happens to an event whose handler is still
//   running: concurrent (default) starts another run beside it; sequential queues it
//   and runs it when the earlier runs are done, in order; droppable drops it;
//   restartable starts a new run at once and ignores every later emission of the
//   replaced run (which still runs to its end: check emitter.isDone() after a
//   co_await to stop early).
// - A state equal to the current one is never emitted.
// - A failure escaping a handler is logged with the event's name and goes no further.
// - A handler whose failure the user must see writes its work as a named
//   coroutine and hands it to attempt(): the one "catch, log, turn into a
//   failure state" tail of every feature (see attempt() below).
// - close() takes no more events, ignores every later emission and completes when
//   every running handler has finished. Destroy a state object only after close()
//   has completed: a handler still suspended would resume into a freed object
//   (closeAndDestroy() does both). A handler must not await close() of its own
//   object: it would wait for itself.

#include "app/app_logs.h"
#include "bloc/bloc_object.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>

namespace telvana
{

// What happens to an event whose handler is still running.
enum class EventMode { concurrent, sequential, droppable, restartable };

// The presentation-event type of state objects that have none.
struct NoPresentationEvent {
    bool operator==(const NoPresentationEvent &) const = default;
};

namespace bloc_detail
{

template <class T> struct IsVariant : std::false_type {
};
template <class... Ts> struct IsVariant<std::variant<Ts...>> : std::true_type {
};

template <class T, class Of> struct IsAlternative : std::is_same<T, Of> {
};
template <class T, class... Ts>
struct IsAlternative<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {
};

// The concrete type of a value: the active alternative of a variant, or the type itself.
template <class T> std::type_index concreteType(const T &value)
{
    if constexpr (IsVariant<T>::value)
        return std::visit([](const auto &v) { return std::type_index(typeid(v)); }, value);
    else
        return std::type_index(typeid(T));
}

template <class T> QString concreteTypeName(const T &value)
{
    if constexpr (IsVariant<T>::value)
        return std::visit([](const auto &v) { return LogTag::typeNameOf(typeid(v)); }, value);
    else
        return LogTag::typeNameOf(typeid(T));
}

template <class E, class T> E take(T &&value)
{
    if constexpr (IsVariant<std::decay_t<T>>::value)
        return std::get<E>(std::forward<T>(value));
    else
        return std::forward<T>(value);
}

// One run of a handler; a restartable handler marks the run it replaces.
struct Run {
    bool replaced = false;
};

} // namespace bloc_detail

// The text a user sees for a failure: a service failure's own (already
// translated) message, else `fallback`, or "Unexpected error occurred"
// (translated) when no fallback is given. Never the text of an arbitrary
// exception: that is for the log only.
QString userFailureText(std::exception_ptr failure, const QString &fallback = {});

// What the log says of a failure: its kind and text.
QString failureLogText(std::exception_ptr failure);

template <class Event, class State, class Presentation = NoPresentationEvent> class Bloc : public BlocObject
{
public:
    using EventType = Event;
    using StateType = State;
    using PresentationType = Presentation;

    // Handed to each run of a handler: emits states and presentation events for it.
    class Emitter
    {
    public:
        // Emits a state unless this run was replaced or the object is closed.
        void operator()(State next) const
        {
            if (!isDone())
                m_bloc->emitState(std::move(next));
        }
        // Emits a one-shot presentation event, under the same rule.
        void presentation(Presentation event) const
        {
            if (!isDone())
                m_bloc->emitPresentation(std::move(event));
        }
        // True once nothing this run emits is taken any more.
        bool isDone() const { return m_run->replaced || m_bloc->isClosed(); }

    private:
        friend class Bloc;
        Emitter(Bloc *bloc, std::shared_ptr<bloc_detail::Run> run)
            : m_bloc(bloc)
            , m_run(std::move(run))
        {
        }
        Bloc *m_bloc;
        std::shared_ptr<bloc_detail::Run> m_run;
    };

    template <class E> using Handler = std::function<QCoro::Task<>(E, Emitter)>;

    explicit Bloc(State initial, QObject *parent = nullptr)
        : BlocObject(parent)
        , m_state(std::move(initial))
    {
    }
    ~Bloc() override
    {
        if (m_running > 0)
            log.e(this, QStringLiteral("destroyed while %1 handler(s) still run: close() it first").arg(m_running));
        m_closed = true;
    }
    Bloc(const Bloc &) = delete;
    Bloc &operator=(const Bloc &) = delete;

    const State &state() const { return m_state; }
    bool isClosed() const { return m_closed; }

    // Hands an event to its handler. After close(), or without a handler for its
    // type, the event is logged and dropped.
    void add(Event event)
    {
        // The event's type name is looked up only for a line that is written:
        // not on the path of every event.
        if (m_closed) {
            log.w(this, QStringLiteral("add: %1 ignored: closed").arg(bloc_detail::concreteTypeName(event)));
            return;
        }
        const auto found = m_slots.find(bloc_detail::concreteType(event));
        if (found == m_slots.end()) {
            log.e(this, QStringLiteral("add: no handler for %1").arg(bloc_detail::concreteTypeName(event)));
            return;
        }
        Slot &slot = *found->second;
        switch (slot.mode) {
        case EventMode::concurrent:
            break;
        case EventMode::sequential:
            if (slot.running > 0) {
                slot.queue.push_back(std::move(event));
                return;
            }
            break;
        case EventMode::droppable:
            if (slot.running > 0) {
                log.d(this, QStringLiteral("add: %1 dropped: its handler is still running").arg(slot.name));
                return;
            }
            break;
        case EventMode::restartable:
            if (slot.current)
                slot.current->replaced = true;
            break;
        }
        startRun(slot, std::move(event));
    }

    // Takes no more events, ignores every later emission and completes when every
    // running handler has finished (resumed from the event loop, never from inside
    // a handler, so the caller may destroy the object right after). Queued
    // sequential events are dropped.
    virtual QCoro::Task<> close()
    {
        if (!m_closed) {
            m_closed = true;
            for (auto &entry : m_slots)
                entry.second->queue.clear();
        }
        while (m_running > 0)
            co_await qCoro(static_cast<BlocObject *>(this), &BlocObject::handlersIdle);
        if (!m_closedSignalled) {
            m_closedSignalled = true;
            Q_EMIT closed();
        }
    }

    // Calls onState(const State &) with every new state while context lives.
    template <class F> QMetaObject::Connection subscribe(QObject *context, F onState)
    {
        return QObject::connect(this, &BlocObject::stateChanged, context,
            [this, onState = std::move(onState)]() { onState(m_emitting ? *m_emitting : m_state); });
    }

    // Calls onEvent(const Presentation &) with every presentation event while context lives.
    template <class F> QMetaObject::Connection subscribePresentation(QObject *context, F onEvent)
    {
        return QObject::connect(
            this, &BlocObject::presentationEventEmitted, context, [this, onEvent = std::move(onEvent)]() {
                if (m_presenting)
                    onEvent(*m_presenting);
            });
    }

protected:
    // Registers the handler of events of type E. Call it in the constructor, once per type.
    template <class E> void on(Handler<E> handler, EventMode mode = EventMode::concurrent)
    {
        static_assert(bloc_detail::IsAlternative<E, Event>::value, "E is not an event of this state object");
        log.d(this, QStringLiteral("on: %1").arg(LogTag::typeNameOf(typeid(E))));
        auto slot = std::make_unique<Slot>();
        slot->mode = mode;
        slot->name = LogTag::typeNameOf(typeid(E));
        slot->handler = [handler = std::move(handler)](Event event, Emitter emitter) {
            return handler(bloc_detail::take<E>(std::move(event)), std::move(emitter));
        };
        const auto [it, inserted] = m_slots.emplace(std::type_index(typeid(E)), std::move(slot));
        if (!inserted)
            log.e(this, QStringLiteral("on: %1 has a handler already; the second is ignored").arg(it->second->name));
    }

    // The same for a member coroutine of the state object: on<E>(&MyBloc::onE, mode).
    template <class E, class Derived>
    void on(QCoro::Task<> (Derived::*handler)(E, Emitter), EventMode mode = EventMode::concurrent)
    {
        auto *self = static_cast<Derived *>(this);
        on<E>(Handler<E>([self, handler](E event, Emitter emitter) {
            return (self->*handler)(std::move(event), std::move(emitter));
        }),
            mode);
    }

    // An already finished handler run, for handlers that decide to do nothing.
    static QCoro::Task<> nothing() { co_return; }

    // The failure tail of a handler, written once for every feature. Runs
    // `work`; when it throws, logs the failure under `where` (the handler's
    // name), builds the failure state from the then current state with
    // `onFailure(state, text)` (text: userFailureText(failure, fallback)) and
    // emits it. Completes with true when `work` succeeded.
    //
    //   QCoro::Task<> LoginBloc::_onSubmitted(LoginSubmitted, Emitter emitter) {
    //       auto work = [this, emitter]() -> QCoro::Task<> { ... };   // name it before awaiting
    //       auto failed = [](LoginState &next, const QString &text) { next.error = text; ... };
    //       const bool ok = co_await attempt(QStringLiteral("_onSubmitted"), emitter, work, failed);
    //       if (!ok) co_return;                                          // no co_await in a ?: expression
    //   }
    using FailureState = std::function<void(State &next, const QString &text)>;
    QCoro::Task<bool> attempt(QString where, Emitter emitter, std::function<QCoro::Task<>()> work,
        FailureState onFailure, QString fallback = {})
    {
        FailureFromError fromError = [onFailure = std::move(onFailure), fallback = std::move(fallback)](
                                         State &next, std::exception_ptr failure) {
            if (onFailure)
                onFailure(next, userFailureText(failure, fallback));
        };
        const bool ok = co_await attempt(std::move(where), std::move(emitter), std::move(work), std::move(fromError));
        co_return ok;
    }

    // The same for a feature whose failure state is chosen by the kind of the
    // failure (a translated error record, a refusal of its own): `onFailure`
    // gets the failure itself.
    using FailureFromError = std::function<void(State &next, std::exception_ptr failure)>;
    QCoro::Task<bool> attempt(
        QString where, Emitter emitter, std::function<QCoro::Task<>()> work, FailureFromError onFailure)
    {
        std::exception_ptr failure;
        try {
            co_await work();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return true;
        log.e(this, where, failureLogText(failure));
        State next = m_state;
        if (onFailure)
            onFailure(next, failure);
        emitter(std::move(next));
        co_return false;
    }

private:
    struct Slot {
        QString name;
        EventMode mode = EventMode::concurrent;
        std::function<QCoro::Task<>(Event, Emitter)> handler;
        int running = 0;
        std::deque<Event> queue; // sequential: waiting events
        std::shared_ptr<bloc_detail::Run> current; // restartable: the latest run
    };

    void startRun(Slot &slot, Event event)
    {
        auto run = std::make_shared<bloc_detail::Run>();
        slot.current = run;
        ++slot.running;
        ++m_running;
        // Runs to its first suspension here; the frame frees itself when done.
        drive(&slot, std::move(event), std::move(run));
    }

    QCoro::Task<> drive(Slot *slot, Event event, std::shared_ptr<bloc_detail::Run> run)
    {
        try {
            co_await slot->handler(std::move(event), Emitter(this, run));
        } catch (const std::exception &error) {
            log.e(this, QStringLiteral("%1: handler failed").arg(slot->name), error);
        } catch (...) {
            log.e(this, QStringLiteral("%1: handler failed").arg(slot->name), "unknown failure");
        }
        finishRun(*slot, run);
    }

    void finishRun(Slot &slot, const std::shared_ptr<bloc_detail::Run> &run)
    {
        --slot.running;
        if (slot.current == run)
            slot.current.reset();
        if (slot.mode == EventMode::sequential && slot.running == 0 && !slot.queue.empty() && !m_closed) {
            Event next = std::move(slot.queue.front());
            slot.queue.pop_front();
            --m_running;
            startRun(slot, std::move(next));
            return;
        }
        if (--m_running == 0)
            Q_EMIT handlersIdle();
    }

    void emitState(State next)
    {
        if (m_closed || next == m_state)
            return;
        m_state = std::move(next);
        // Subscribers get this very state even when one of them causes a newer one.
        const State emitted = m_state;
        const State *outer = std::exchange(m_emitting, &emitted);
        Q_EMIT stateChanged();
        m_emitting = outer;
    }

    void emitPresentation(Presentation event)
    {
        if (m_closed)
            return;
        const Presentation *outer = std::exchange(m_presenting, &event);
        Q_EMIT presentationEventEmitted();
        m_presenting = outer;
    }

    State m_state;
    const State *m_emitting = nullptr;
    const Presentation *m_presenting = nullptr;
    std::unordered_map<std::type_index, std::unique_ptr<Slot>> m_slots;
    int m_running = 0;
    bool m_closed = false;
    bool m_closedSignalled = false;
};

// Builds a state object and runs its second construction phase (listener
// registration), which a base constructor cannot do as it cannot reach the
// overrides of the derived class.
template <class T, class... Args> std::unique_ptr<T> createBloc(Args &&...args)
{
    auto bloc = std::make_unique<T>(std::forward<Args>(args)...);
    if constexpr (requires(T & b) { b.init(); })
        bloc->init();
    return bloc;
}

// Closes a state object and destroys it once close() has completed; for owners
// that go away without waiting (a screen being destroyed):
//   closeAndDestroy(std::move(m_bloc));
template <class T> QCoro::Task<> closeAndDestroy(std::unique_ptr<T> bloc)
{
    if (bloc)
        co_await bloc->close();
}

} // namespace telvana
