#include "data_providers/events/events_reconnect_policy.h"

#include <QRandomGenerator>
#include <algorithm>

namespace telvana
{

std::chrono::milliseconds EventsReconnectPolicy::delayFor(int failures) const
{
    if (failures <= 1)
        return std::chrono::milliseconds(0);
    // initialDelay, 2x, 4x, ... capped at maxDelay; then a random point in its upper half.
    const int doublings = std::min(failures - 2, 20);
    const qint64 capped = std::min<qint64>(initialDelay.count() << doublings, maxDelay.count());
    const double r = random ? random() : QRandomGenerator::global()->generateDouble();
    const qint64 jittered
        = capped / 2 + static_cast<qint64>(static_cast<double>(capped - capped / 2) * std::clamp(r, 0.0, 1.0));
    return std::chrono::milliseconds(std::min<qint64>(jittered, maxDelay.count()));
}

} // namespace telvana
