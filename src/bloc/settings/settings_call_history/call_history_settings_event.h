/*
 * Carries the choices made on the call history page to its state object, as decimal texts, not
 * numbers.
 */
#pragma once

#include <QString>
#include <variant>

namespace telvana
{

struct CallHistorySettingsUpdatePeriodInDaysEvent {
    QString value;
};
struct CallHistorySettingsUpdateCallsLimitEvent {
    QString value;
};

using CallHistorySettingsEvent
    = std::variant<CallHistorySettingsUpdatePeriodInDaysEvent, CallHistorySettingsUpdateCallsLimitEvent>;

} // namespace telvana
