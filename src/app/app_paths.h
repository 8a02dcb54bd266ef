#pragma once

#include <QString>

namespace telvana
{

// The folder of the application's own data (the store, the media database,
// crash reports): "telvana" in the user's data folder. It does not follow the
// organisation and application names given to Qt, so that setting them never
// moves an employee's data.
QString appDataFolder();

} // namespace telvana
