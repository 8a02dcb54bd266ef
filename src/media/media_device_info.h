#pragma once

#include <QString>

namespace telvana::media
{

// One audio device as the WebRTC engine lists it.
struct MediaDeviceInfo {
    QString deviceId; // the PulseAudio name, as the call pipelines open it
    QString label; // display name
    QString kind; // "audioinput", "audiooutput", or the engine's own class
    bool isDefault = false;
    bool operator==(const MediaDeviceInfo &) const = default;
};

} // namespace telvana::media
