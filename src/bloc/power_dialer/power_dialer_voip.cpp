/*
 * Passes the power dialer's two requests to the call engine as events and answers its question
 * from the engine's current state.
 */
#include "bloc/power_dialer/power_dialer_voip.h"

#include "bloc/voip/voip_bloc.h"

namespace telvana
{

void VoIPBlocDialerAdapter::endSpyCall()
{
    m_voip.add(EndSpyCallEvent {});
}

void VoIPBlocDialerAdapter::callTheNumber(const QString &number)
{
    m_voip.add(CallTheNumberVoipEvent { number, QString(), ExtendedCallTypes::powerDialer });
}

bool VoIPBlocDialerAdapter::disableOutgoingCall() const
{
    return m_voip.state().disableOutgoingCall();
}

} // namespace telvana
