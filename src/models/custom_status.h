#pragma once

#include "models/app_status.h"

namespace telvana
{

// A status defined per project on the server. Its colour is not stored: it
// follows from the timer (one hour, one day, or red for unlimited and none).
struct CustomStatus : AppStatus {
    CustomStatus(std::optional<DndTimerValue> timer, qint64 statusId, const QString &statusName);

    static quint32 colorFor(std::optional<DndTimerValue> timer);

    // One element of the custom-statuses answer: "id" (integer), "title" (text)
    // and "dndTimerValue" (a timer name or null); an unknown timer name fails.
    static CustomStatus fromJson(const Json &j);

    // Keeps the id and derives the colour again from the resulting timer;
    // an argument not given keeps its field.
    CustomStatus copyWith(
        std::optional<DndTimerValue> timer = std::nullopt, std::optional<QString> newName = std::nullopt) const;
};

} // namespace telvana
