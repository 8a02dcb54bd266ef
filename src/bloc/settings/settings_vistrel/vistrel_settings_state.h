#pragma once

#include "models/vistrel_settings.h"

#include <QStringList>

namespace telvana
{

// What the visitor insight settings page shows: the stored period and
// sessions limit (decimal texts) and the three block switches.
struct VistrelSettingsState {
    QString periodInDays = QStringLiteral("7");
    QString sessionsLimit = QStringLiteral("10");
    bool enabledGeneralInfo = true;
    bool enabledTopPagesForPeriod = true;
    bool enabledAllSessionsForPeriod = true;

    bool operator==(const VistrelSettingsState &) const = default;

    static VistrelSettingsState fromSettings(const VistrelSettings &s)
    {
        return { s.periodInDays, s.sessionsLimit, s.enabledGeneralInfo, s.enabledTopPagesForPeriod,
            s.enabledAllSessionsForPeriod };
    }
};

// The choices the two lists offer, in the order shown.
inline const QStringList &vistrelPeriodChoices()
{
    static const QStringList choices { "1", "3", "7", "14", "28", "60" };
    return choices;
}
inline const QStringList &vistrelSessionsLimitChoices()
{
    static const QStringList choices { "5", "10", "20", "25" };
    return choices;
}

} // namespace telvana
