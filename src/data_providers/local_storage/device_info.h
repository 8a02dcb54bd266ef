#pragma once

#include <QString>
#include <optional>

namespace telvana
{

// The machine's device identifier (the system's machine id).
class DeviceInfo
{
public:
    virtual ~DeviceInfo() = default;
    virtual std::optional<QString> deviceId() const;
};

} // namespace telvana
