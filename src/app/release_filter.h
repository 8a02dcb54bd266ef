#pragma once

#include "app/log_filter.h"

namespace telvana
{

// Lets no event through: debug logging is off.
class ReleaseFilter final : public LogFilter
{
public:
    bool shouldLog(LogLevel) const override { return false; }
};

} // namespace telvana
