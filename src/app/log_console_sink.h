#pragma once

#include <QString>
#include <functional>

namespace telvana
{

// Prints one line of the log on the console; called on the log writer thread.
using LogConsoleSink = std::function<void(const QString &line)>;

// Writes the line and a line break to the standard output.
void printToStandardOutput(const QString &line);

} // namespace telvana
