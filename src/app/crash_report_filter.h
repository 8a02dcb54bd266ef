#pragma once

#include "app/crash_event.h"

#include <optional>

namespace telvana
{

// The last step before a crash report leaves: the report to send, or nothing
// to drop it. Network failures that say nothing about the application
// (time-outs, no connection, unexpected transport errors) and the SIP stack's
// "invalid reason_phrase" complaint are dropped; everything else goes as it is.
std::optional<CrashEvent> crashReportFilter(const CrashEvent &event);

} // namespace telvana
