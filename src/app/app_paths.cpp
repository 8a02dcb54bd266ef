/*
 * Derives a per-user folder path without creating the folder or checking it.
 */
#include "app/app_paths.h"

#include <QStandardPaths>

namespace telvana
{

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/telvana");
}

} // namespace telvana
