#pragma once

namespace telvana
{

// Levels of the application log, lowest first.
enum class LogLevel { trace, debug, info, warning, error, fatal };

} // namespace telvana
