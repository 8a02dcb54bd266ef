#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace telvana::media
{

// The operating system's audio facility: its default playback and recording
// devices.
class SystemAudioDevices
{
public:
    enum class Kind { Output, Input };
    struct Device {
        QString id;
        QString name;
    };

    virtual ~SystemAudioDevices() = default;

    // The system default device of the kind, or none. Throws on failure.
    virtual QCoro::Task<std::optional<Device>> defaultDevice(Kind kind) = 0;

    // Makes the device the system default of its kind. Throws on failure.
    virtual QCoro::Task<> setDefaultDevice(Kind kind, QString id) = 0;
};

} // namespace telvana::media
