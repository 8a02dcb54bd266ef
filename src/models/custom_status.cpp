/*
 * Builds statuses whose colour follows from the timer: parsing and copying both end in the
 * constructor, which asks colorFor.
 */
#include "models/custom_status.h"

namespace telvana
{

CustomStatus::CustomStatus(std::optional<DndTimerValue> timer, qint64 statusId, const QString &statusName)
    : AppStatus { statusId, statusName, colorFor(timer), timer }
{
}

quint32 CustomStatus::colorFor(std::optional<DndTimerValue> timer)
{
    // An empty optional compares unequal to a value, so a missing timer falls through to the last
    // colour, as unlimited does.
    if (timer == DndTimerValue::oneHour)
        return 0xFFF2934Au;
    if (timer == DndTimerValue::oneDay)
        return 0xFFF2BD4Au;
    return 0xFFEB5757u;
}

CustomStatus CustomStatus::fromJson(const Json &j)
{
    const qint64 id = json::reqInt(j, "id");
    const QString title = json::reqString(j, "title");
    std::optional<DndTimerValue> timer;
    if (const auto timerName = json::optStringOrNone(j, "dndTimerValue")) {
        timer = dndTimerValueFromName(*timerName);
        // Without this check an unknown name would pass for a status that has no timer.
        if (!timer)
            throw json::FormatError("dndTimerValue", "unknown timer " + json::str(*timerName));
    }
    return CustomStatus(timer, id, title);
}

CustomStatus CustomStatus::copyWith(std::optional<DndTimerValue> timer, std::optional<QString> newName) const
{
    // An empty argument means "keep", so this method can replace a timer but not remove one.
    return CustomStatus(timer ? timer : dndTimerValue, id, newName ? *newName : name);
}

} // namespace telvana
