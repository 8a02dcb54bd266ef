#pragma once

// Stand-in for the shared audio device record until the records layer
// provides it (models/audio_device.h); it has the same names and fields, so
// the switch is a change of include.

#include <QString>

namespace telvana {

enum class AudioDeviceType { input, output, unknown };

struct AudioDevice {
    QString id;
    QString label;
    AudioDeviceType type = AudioDeviceType::unknown;

    bool operator==(const AudioDevice &) const = default;

    // "id: <id>, label: <label>, type: <type name>"
    QString toString() const
    {
        const char *name = type == AudioDeviceType::input ? "input" : type == AudioDeviceType::output ? "output" : "unknown";
        return QStringLiteral("id: ") + id + QStringLiteral(", label: ") + label + QStringLiteral(", type: ")
            + QLatin1String(name);
    }
};

} // namespace telvana
