#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace telvana
{

// How long a do-not-disturb status lasts; stored and sent by name.
enum class DndTimerValue { oneHour, oneDay, unlimited };

QString dndTimerValueName(DndTimerValue value);
// Nothing for a name that is none of the three.
std::optional<DndTimerValue> dndTimerValueFromName(const QString &name);

// When a status with this timer ends, counted from `now` (local time):
// one hour or one day later; unlimited has no end.
std::optional<QDateTime> dndTimerUntil(DndTimerValue value, const QDateTime &now = QDateTime::currentDateTime());

} // namespace telvana
