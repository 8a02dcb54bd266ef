#pragma once

#include <QDateTime>
#include <functional>

namespace telvana
{

// Milliseconds of the local clock; tests give their own.
using CacheClock = std::function<qint64()>;

inline CacheClock systemCacheClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

} // namespace telvana
