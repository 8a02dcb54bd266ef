#pragma once

namespace telvana::simulator
{

class Simulator;

// The power-dialer campaign of the demo employee: the current row, and the
// acknowledgements that move the campaign on.
void registerPowerDialerCampaign(Simulator &simulator);

} // namespace telvana::simulator
