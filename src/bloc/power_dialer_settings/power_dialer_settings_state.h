/*
 * Holds what the power-dialer page draws, the texts its two lists offer, and the events that carry
 * a change back as one variant. Times stay text all the way from the settings tree through the
 * state to the events. The lists find their current item by that same text.
 */
#pragma once

#include "bloc/abstract_state.h"
#include "models/settings.h"

#include <QString>
#include <QStringList>

namespace telvana
{

struct PowerDialerSettingsState : AbstractState {
    QString timeoutBetweenCalls = QStringLiteral("60");
    QString dialingDuration = QStringLiteral("30");
    bool isPriority = false;

    bool operator==(const PowerDialerSettingsState &) const = default;

    // A settings tree without a power-dialer branch keeps the defaults 60, 30 and false; both
    // texts are among the choices below, so each list can select them.
    static PowerDialerSettingsState fromSettings(const Settings &settings)
    {
        PowerDialerSettingsState s;
        if (const auto &p = settings.powerDialerSettings) {
            s.timeoutBetweenCalls = p->timeoutBetweenCalls;
            s.dialingDuration = p->dialingDuration;
            s.isPriority = p->isPriority;
        }
        return s;
    }
};

// The choices of the two lists, in the order shown.
inline const QStringList &powerDialerTimeoutChoices()
{
    static const QStringList choices { "1", "10", "30", "60", "120", "180", "300" };
    return choices;
}
inline const QStringList &powerDialerDialingDurationChoices()
{
    static const QStringList choices { "20", "30", "45" };
    return choices;
}

struct PowerDialerSettingsUpdateIsPriorityEvent {
    bool isPriority = false;
};
struct PowerDialerSettingsUpdateDialingDurationEvent {
    QString dialingDuration;
};
struct PowerDialerSettingsUpdateTimeoutBetweenCallsEvent {
    QString timeoutBetweenCalls;
};
using PowerDialerSettingsEvent = std::variant<PowerDialerSettingsUpdateIsPriorityEvent,
    PowerDialerSettingsUpdateDialingDurationEvent, PowerDialerSettingsUpdateTimeoutBetweenCallsEvent>;

} // namespace telvana
