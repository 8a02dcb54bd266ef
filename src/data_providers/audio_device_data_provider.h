#pragma once

#include "media/media_device_info.h"
#include "models/audio_device.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

namespace media
{
class MediaDevices;
class SystemAudioDevices;
} // namespace media

// A device-change listener: its callback receives the engine's notice as it is.
struct AudioDevicesChangeListener {
    std::function<void(const QString &notice)> callback;
};

// The engine's device as an AudioDevice: "audioinput" is an input,
// "audiooutput" an output, any other kind unknown.
AudioDevice audioDeviceFromMediaDeviceInfo(const media::MediaDeviceInfo &info);

// Audio devices from the WebRTC engine and the system's default devices.
// Holds the registered change listeners and owns the engine's one
// device-change handler.
class BaseAudioDevicesDataProvider
{
public:
    virtual ~BaseAudioDevicesDataProvider() = default;

    void addListener(const std::shared_ptr<AudioDevicesChangeListener> &listener);
    void removeListener(const std::shared_ptr<AudioDevicesChangeListener> &listener);

    virtual QCoro::Task<std::optional<QList<AudioDevice>>> getOutputDevices() = 0;
    virtual QCoro::Task<std::optional<QList<AudioDevice>>> getInputDevices() = 0;
    virtual QCoro::Task<std::optional<AudioDevice>> getDefaultOutputDevice() = 0;
    virtual QCoro::Task<std::optional<AudioDevice>> getDefaultInputDevice() = 0;
    virtual QCoro::Task<> setOutputDevice(AudioDevice device) = 0;
    virtual QCoro::Task<> setInputDevice(AudioDevice device) = 0;
    virtual QCoro::Task<bool> checkAudioDevicesAreAvailable() = 0;
    virtual QCoro::Task<std::optional<AudioDevice>> getConnectedOutputDevice() = 0;
    virtual QCoro::Task<std::optional<AudioDevice>> getConnectedInputDevice() = 0;

protected:
    // Calls every listener with the notice, in registration order; a failing
    // listener is logged and the next one still hears the notice.
    void notifyListeners(const QString &notice);

private:
    QList<std::shared_ptr<AudioDevicesChangeListener>> m_listeners;
};

// The desktop provider: GStreamer's device monitor over PulseAudio for the
// lists, the selection and the capture check; PulseAudio's defaults for the
// system devices.
class WindowsAudioDevicesDataProvider : public BaseAudioDevicesDataProvider
{
public:
    WindowsAudioDevicesDataProvider(media::MediaDevices &engine, std::shared_ptr<media::SystemAudioDevices> system);
    ~WindowsAudioDevicesDataProvider() override;

    QCoro::Task<std::optional<QList<AudioDevice>>> getOutputDevices() override;
    QCoro::Task<std::optional<QList<AudioDevice>>> getInputDevices() override;
    QCoro::Task<std::optional<AudioDevice>> getDefaultOutputDevice() override;
    QCoro::Task<std::optional<AudioDevice>> getDefaultInputDevice() override;
    QCoro::Task<> setOutputDevice(AudioDevice device) override;
    QCoro::Task<> setInputDevice(AudioDevice device) override;
    QCoro::Task<bool> checkAudioDevicesAreAvailable() override;
    QCoro::Task<std::optional<AudioDevice>> getConnectedOutputDevice() override;
    QCoro::Task<std::optional<AudioDevice>> getConnectedInputDevice() override;

private:
    void setListenerOnWebRTC();
    std::optional<QList<AudioDevice>> devicesOfKind(const QString &kind, const char *operation);
    QCoro::Task<std::optional<AudioDevice>> defaultDevice(bool output);

    media::MediaDevices &m_engine;
    std::shared_ptr<media::SystemAudioDevices> m_system;
};

// The provider for this desktop, over the engine devices and PulseAudio.
std::unique_ptr<BaseAudioDevicesDataProvider> AudioDevicesDataProvider(media::MediaDevices &engine);
// The same over the process's engine devices (media::MediaDevices::instance()).
std::unique_ptr<BaseAudioDevicesDataProvider> AudioDevicesDataProvider();

} // namespace telvana
