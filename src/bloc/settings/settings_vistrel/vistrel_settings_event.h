/*
 * Each event carries the new value of one visitor insight setting, and the variant at the end
 * joins them into the bloc's event type.
 */
#pragma once

#include <QString>
#include <variant>

namespace telvana
{

// Holds decimal text like the state's field, not a number.
struct VistrelSettingsUpdateSessionsLimitEvent {
    QString value;
};
struct VistrelSettingsUpdatePeriodInDaysEvent {
    QString value;
};
// Carries an on/off value, despite its name.
struct VistrelSettingsUpdateGeneralInfoLimitEvent {
    bool value = true;
};
struct VistrelSettingsUpdateAllSessionsForPeriodEvent {
    bool value = true;
};
struct VistrelSettingsUpdateTopPagesForPeriodEvent {
    bool value = true;
};

using VistrelSettingsEvent = std::variant<VistrelSettingsUpdateSessionsLimitEvent,
    VistrelSettingsUpdatePeriodInDaysEvent, VistrelSettingsUpdateGeneralInfoLimitEvent,
    VistrelSettingsUpdateAllSessionsForPeriodEvent, VistrelSettingsUpdateTopPagesForPeriodEvent>;

} // namespace telvana
