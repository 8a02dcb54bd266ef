#pragma once

#include "bloc/bloc.h"
#include "bloc/dialer/dialer_event.h"
#include "bloc/dialer/dialer_state.h"

namespace telvana
{

// Holds the dial pad's number while the employee is signed in.
class DialerBloc : public Bloc<DialerEvent, DialerState>
{
public:
    DialerBloc();

private:
    QCoro::Task<> _phoneNumberChangedDialerEvent(PhoneNumberChangedDialerEvent event, Emitter emitter);
};

} // namespace telvana
