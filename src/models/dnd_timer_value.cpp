/*
 * Maps the do-not-disturb timers to their names and back, and computes when each one ends. Both
 * name directions rest on dndTimerValueName, so the spelling is kept in one place.
 */
#include "models/dnd_timer_value.h"

namespace telvana
{

QString dndTimerValueName(DndTimerValue value)
{
    switch (value) {
    case DndTimerValue::oneHour:
        return QStringLiteral("oneHour");
    case DndTimerValue::oneDay:
        return QStringLiteral("oneDay");
    case DndTimerValue::unlimited:
        break;
    }
    return QStringLiteral("unlimited");
}

std::optional<DndTimerValue> dndTimerValueFromName(const QString &name)
{
    // A new enumerator must be added to this list as well, or its name will not be recognised on
    // reading.
    for (DndTimerValue value : { DndTimerValue::oneHour, DndTimerValue::oneDay, DndTimerValue::unlimited }) {
        if (dndTimerValueName(value) == name)
            return value;
    }
    return std::nullopt;
}

std::optional<QDateTime> dndTimerUntil(DndTimerValue value, const QDateTime &now)
{
    switch (value) {
    case DndTimerValue::oneHour:
        return now.toLocalTime().addSecs(3600);
    case DndTimerValue::oneDay:
        // Adds 86,400 elapsed seconds, not a calendar day, so across a daylight-saving change the
        // end falls at a different clock time.
        return now.toLocalTime().addSecs(86400);
    case DndTimerValue::unlimited:
        break;
    }
    return std::nullopt;
}

} // namespace telvana
