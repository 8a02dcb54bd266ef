#pragma once

#include "models/dnd_timer_value.h"
#include "models/json_read.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace telvana
{

// The signed-in employee's presence status: one of the four built-in statuses
// (ids 0 to 3) or a custom status of the project (CustomStatus, id 4 or more).
// The subclasses only construct; every status is held as an AppStatus value.
struct AppStatus {
    qint64 id = 0;
    QString name;
    quint32 color = 0; // ARGB
    std::optional<DndTimerValue> dndTimerValue;

    bool operator==(const AppStatus &) const = default;

    // The stored form. Never throws: anything unreadable (no numeric id, an
    // unknown timer name, a negative id, not an object) gives the online status.
    static AppStatus fromJson(const Json &j);
    // "id", "name", "dndTimerValue" (the timer's name, or null).
    Json toJson() const;

    bool isOnline() const { return id == 0; }
};

struct OnlineStatus : AppStatus {
    OnlineStatus()
        : AppStatus { 0, QStringLiteral("Online"), 0xFF4BAE50u, std::nullopt }
    {
    }
};

struct Dnd1hStatus : AppStatus {
    Dnd1hStatus()
        : AppStatus { 1, QStringLiteral("Do not disturb (1h)"), 0xFFF2934Au, DndTimerValue::oneHour }
    {
    }
};

struct Dnd1dStatus : AppStatus {
    Dnd1dStatus()
        : AppStatus { 2, QStringLiteral("Do not disturb (1d)"), 0xFFF2BD4Au, DndTimerValue::oneDay }
    {
    }
};

struct DndStatus : AppStatus {
    DndStatus()
        : AppStatus { 3, QStringLiteral("Do not disturb"), 0xFFEB5757u, DndTimerValue::unlimited }
    {
    }
};

} // namespace telvana
