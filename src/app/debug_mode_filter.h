#pragma once

#include "app/log_filter.h"

namespace telvana
{

// Lets every event of every level through: debug logging is on.
class DebugModeFilter final : public LogFilter
{
public:
    bool shouldLog(LogLevel) const override { return true; }
};

} // namespace telvana
