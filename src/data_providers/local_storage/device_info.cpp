/*
 * Asks Qt for the machine id and reports an empty answer as no value.
 */
#include "data_providers/local_storage/device_info.h"

#include <QSysInfo>

namespace telvana
{

std::optional<QString> DeviceInfo::deviceId() const
{
    const QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(id);
}

} // namespace telvana
