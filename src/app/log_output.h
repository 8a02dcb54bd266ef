#pragma once

#include "app/log_level.h"

#include <QString>

namespace telvana
{

// Where a logger's lines go. output() is called with the log's lock held and
// must only append to memory; anything slow happens on the log writer thread.
class LogOutput
{
public:
    virtual ~LogOutput() = default;
    // Called once as the logger becomes current; may throw (the file output
    // fails when its file cannot be opened).
    virtual void start() { }
    virtual void output(LogLevel level, const QString &line) = 0;
    // Hands every pending line to the writer.
    virtual void flush() { }
    // Pending lines are handed over, timers stop, files close.
    virtual void close() { }
};

} // namespace telvana
