#pragma once

#include "bloc/bloc.h"

namespace telvana
{

// A state object with handlers that run only in one state.
//
// State may be a std::variant of state structs (LoadingState, LoadedState...):
//   onIf<TakeDialogEvent, LoadedState>(&MessengerBloc::onTakeDialogEvent, EventMode::droppable);
// runs the handler only while the current state is exactly a LoadedState; in any
// other state the event is dropped and the skip is logged.
template <class Event, class State, class Presentation = NoPresentationEvent>
class BaseBloc : public Bloc<Event, State, Presentation>
{
    using Base = Bloc<Event, State, Presentation>;

public:
    using Base::Base;
    using typename Base::Emitter;

protected:
    template <class E, class RequiredState>
    void onIf(typename Base::template Handler<E> handler, EventMode mode = EventMode::concurrent)
    {
        log.d(this, QStringLiteral("onIf"));
        this->template on<E>(typename Base::template Handler<E>([this, handler = std::move(handler)](
                                                                    E event, Emitter emitter) {
            if (!holds<RequiredState>(this->state())) {
                log.d(this,
                    QStringLiteral("onIf: skip due to state need:%1 exist:%2")
                        .arg(LogTag::typeNameOf(typeid(RequiredState)), bloc_detail::concreteTypeName(this->state())));
                return Base::nothing();
            }
            return handler(std::move(event), std::move(emitter));
        }),
            mode);
    }

    template <class E, class RequiredState, class Derived>
    void onIf(QCoro::Task<> (Derived::*handler)(E, Emitter), EventMode mode = EventMode::concurrent)
    {
        auto *self = static_cast<Derived *>(this);
        onIf<E, RequiredState>(typename Base::template Handler<E>([self, handler](E event, Emitter emitter) {
            return (self->*handler)(std::move(event), std::move(emitter));
        }),
            mode);
    }

private:
    // Exactly the given type: a variant's active alternative, or the state type itself.
    template <class Required> static bool holds(const State &state)
    {
        if constexpr (bloc_detail::IsVariant<State>::value)
            return std::holds_alternative<Required>(state);
        else
            return std::is_same_v<Required, State>;
    }
};

} // namespace telvana
