#pragma once

#include <QString>

namespace telvana
{

class VoIPBloc;

// What the power dialer asks of the call engine.
class PowerDialerVoip
{
public:
    virtual ~PowerDialerVoip() = default;
    // Ends a running listen-in call.
    virtual void endSpyCall() = 0;
    // Dials a campaign number as a power-dialer call.
    virtual void callTheNumber(const QString &number) = 0;
    // True while the engine holds its maximum of calls.
    virtual bool disableOutgoingCall() const = 0;
};

// The call engine itself behind that interface.
class VoIPBlocDialerAdapter : public PowerDialerVoip
{
public:
    explicit VoIPBlocDialerAdapter(VoIPBloc &voip)
        : m_voip(voip)
    {
    }
    void endSpyCall() override;
    void callTheNumber(const QString &number) override;
    bool disableOutgoingCall() const override;

private:
    VoIPBloc &m_voip;
};

} // namespace telvana
