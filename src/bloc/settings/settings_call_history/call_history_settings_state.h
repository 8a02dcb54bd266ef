#pragma once

#include "models/call_history_settings.h"

#include <QStringList>

namespace telvana
{

// What the call history settings page shows: the stored period and calls
// limit, as decimal texts.
struct CallHistorySettingsState {
    QString periodInDays = QStringLiteral("7");
    QString callsLimit = QStringLiteral("25");

    bool operator==(const CallHistorySettingsState &) const = default;

    static CallHistorySettingsState fromSettings(const CallHistorySettings &s)
    {
        return { s.periodInDays, s.callsLimit };
    }
};

inline const QStringList &callHistoryPeriodChoices()
{
    static const QStringList choices { "1", "3", "7", "14", "28", "60" };
    return choices;
}
inline const QStringList &callHistoryLimitChoices()
{
    static const QStringList choices { "25", "50", "100" };
    return choices;
}

} // namespace telvana
