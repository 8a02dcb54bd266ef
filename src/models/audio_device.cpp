/*
 * Converts audio devices between the engine's list, the stored JSON and a readable line. The type
 * is stored as its enum number, so renumbering the enum would change the meaning of devices
 * already saved.
 */
#include "models/audio_device.h"

namespace telvana
{

QString audioDeviceTypeName(AudioDeviceType type)
{
    switch (type) {
    case AudioDeviceType::input:
        return QStringLiteral("input");
    case AudioDeviceType::output:
        return QStringLiteral("output");
    case AudioDeviceType::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

AudioDevice AudioDevice::fromJson(const Json &j)
{
    AudioDevice device;
    device.id = json::reqString(j, "id");
    device.label = json::reqString(j, "label");
    const auto index = json::optIntOrNone(j, "type");
    if (index) {
        // The range is checked before the cast, because the cast itself would accept any number: 2
        // becomes unknown, while 3 throws. Without an index the default, also unknown, stays.
        if (*index < 0 || *index > 2)
            throw json::FormatError("type", "no audio device type has the index " + std::to_string(*index));
        device.type = static_cast<AudioDeviceType>(*index);
    }
    return device;
}

Json AudioDevice::toJson() const
{
    Json j = Json::object();
    j["id"] = json::str(id);
    j["label"] = json::str(label);
    j["type"] = static_cast<int>(type);
    return j;
}

AudioDevice AudioDevice::fromMediaDeviceInfo(const QString &deviceId, const QString &label, const QString &kind)
{
    // The kind is compared exactly, case included; "videoinput", for example, stays unknown.
    AudioDeviceType type = AudioDeviceType::unknown;
    if (kind == QLatin1String("audioinput"))
        type = AudioDeviceType::input;
    else if (kind == QLatin1String("audiooutput"))
        type = AudioDeviceType::output;
    return AudioDevice { deviceId, label, type };
}

QString AudioDevice::toString() const
{
    return QStringLiteral("id: ") + id + QStringLiteral(", label: ") + label + QStringLiteral(", type: ")
        + audioDeviceTypeName(type);
}

} // namespace telvana
