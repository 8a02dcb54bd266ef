#pragma once

#include "models/stun_server.h"
#include "models/voip_settings.h"

#include <variant>

namespace telvana
{

// Where the STUN field's last edit stands: success after a valid edit that
// was stored, canceled after an invalid one, initial otherwise.
enum class VoIPFormStatus { initial, success, canceled };

// What the VoIP settings page shows. The STUN input is always in its edited
// form, so a stored value that breaks the rule shows its error at once.
struct VoIPSettingsState {
    STUNServer stunServer = STUNServer::dirty(QString());
    VoIPFormStatus formStatus = VoIPFormStatus::initial;
    bool declineInbound = true;
    bool useTurn = false;
    TurnMode turnMode = TurnMode::all;
    bool isRefreshingTurnCredentials = false;

    bool operator==(const VoIPSettingsState &) const = default;

    static VoIPSettingsState fromSettings(const VoIPSettings &s)
    {
        return { STUNServer::dirty(s.userSTUNServer), VoIPFormStatus::initial, s.declineInbound, s.useTurn, s.turnMode,
            false };
    }
};

struct VoIPSettingsUpdateDeclineInboundEvent {
    bool value = true;
};
struct VoIPSettingsUpdateUserSTUNServerEvent {
    QString text;
};
struct ResetUserSTUNServerFormEvent {
};
struct VoIPSettingsUpdateUseTurnEvent {
    bool value = false;
};
struct VoIPSettingsUpdateTurnModeEvent {
    TurnMode mode = TurnMode::all;
};

using VoIPSettingsEvent = std::variant<VoIPSettingsUpdateDeclineInboundEvent, VoIPSettingsUpdateUserSTUNServerEvent,
    ResetUserSTUNServerFormEvent, VoIPSettingsUpdateUseTurnEvent, VoIPSettingsUpdateTurnModeEvent>;

} // namespace telvana
