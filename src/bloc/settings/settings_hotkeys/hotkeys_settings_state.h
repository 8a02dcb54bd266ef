#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

struct SettingsHotkeysLoadingState {
    bool operator==(const SettingsHotkeysLoadingState &) const = default;
};

// The stored flags of the two call hotkeys.
struct SettingsHotkeysLoadedState {
    bool isAcceptCallEnabled = false;
    bool isDeclineEndCallEnabled = false;

    bool operator==(const SettingsHotkeysLoadedState &) const = default;

    SettingsHotkeysLoadedState copyWith(
        std::optional<bool> accept = std::nullopt, std::optional<bool> declineEnd = std::nullopt) const
    {
        return { accept.value_or(isAcceptCallEnabled), declineEnd.value_or(isDeclineEndCallEnabled) };
    }
};

using HotkeysSettingsState = std::variant<SettingsHotkeysLoadingState, SettingsHotkeysLoadedState>;

// The page's rows, in order.
enum class HotkeysSettingsAction { answerCall, declineEndCall };

inline const QList<HotkeysSettingsAction> &hotkeysSettingsActions()
{
    static const QList<HotkeysSettingsAction> actions { HotkeysSettingsAction::answerCall,
        HotkeysSettingsAction::declineEndCall };
    return actions;
}

// The label key of the row.
const char *hotkeysSettingsActionLabel(HotkeysSettingsAction action);
// The translated key combination the row shows.
QString hotkeysSettingsActionCombination(HotkeysSettingsAction action);

} // namespace telvana
