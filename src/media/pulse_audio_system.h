#pragma once

#include "media/system_audio_devices.h"

namespace telvana::media
{

// The system default devices through PulseAudio's command-line client
// (pactl). PulseAudio has one default sink and one default source, which
// serve every role (media and communications alike).
class PulseAudioSystem : public SystemAudioDevices
{
public:
    explicit PulseAudioSystem(int timeoutMs = 3000)
        : m_timeoutMs(timeoutMs)
    {
    }

    QCoro::Task<std::optional<Device>> defaultDevice(Kind kind) override;
    QCoro::Task<> setDefaultDevice(Kind kind, QString id) override;

    // Moves the live PulseAudio streams whose property "telvana.stream" is
    // `tag` (playback: sink inputs; capture: source outputs) to `device`.
    // Gives the number of streams moved. Throws on failure.
    QCoro::Task<int> moveStreams(Kind kind, QString tag, QString device);

private:
    QCoro::Task<QByteArray> run(QStringList arguments);

    int m_timeoutMs;
};

} // namespace telvana::media
