/*
 * Registers one handler for number changes; it emits a state holding the event's text exactly as
 * given, so any filtering happens before the event is added.
 */
#include "bloc/dialer/dialer_bloc.h"

namespace telvana
{

DialerBloc::DialerBloc()
    : Bloc(DialerState {})
{
    log.d(this, QStringLiteral("constructor"));
    on<PhoneNumberChangedDialerEvent>(&DialerBloc::_phoneNumberChangedDialerEvent);
}

QCoro::Task<> DialerBloc::_phoneNumberChangedDialerEvent(PhoneNumberChangedDialerEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_phoneNumberChangedDialerEvent"));
    emitter(state().copyWith(event.number));
    co_return;
}

} // namespace telvana
