#pragma once

#include "models/json_read.h"

#include <QString>

namespace telvana
{

// Stored by index: input 0, output 1, unknown 2.
enum class AudioDeviceType { input = 0, output = 1, unknown = 2 };

QString audioDeviceTypeName(AudioDeviceType type);

// A microphone or speaker as the device lists report it and the settings store it.
struct AudioDevice {
    QString id;
    QString label;
    AudioDeviceType type = AudioDeviceType::unknown;

    bool operator==(const AudioDevice &) const = default;

    // "type" missing or null gives unknown; an index outside 0 to 2 fails.
    static AudioDevice fromJson(const Json &j);
    Json toJson() const;

    // From the media engine's device list: kind "audioinput", "audiooutput" or other.
    static AudioDevice fromMediaDeviceInfo(const QString &deviceId, const QString &label, const QString &kind);

    // "id: <id>, label: <label>, type: <type name>"
    QString toString() const;
};

} // namespace telvana
