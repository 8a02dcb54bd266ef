#pragma once

#include "app/log_level.h"

namespace telvana
{

// Decides whether a logger writes an event at all.
class LogFilter
{
public:
    virtual ~LogFilter() = default;
    virtual bool shouldLog(LogLevel level) const = 0;
};

} // namespace telvana
