#pragma once

#include "data_providers/audio_device_data_provider.h"

#include <memory>

namespace telvana
{

// The audio devices for the state objects: lists, system defaults, the
// devices calls use, the capture check and change notices. Never fails to
// its caller: reads give none (false for the capture check) and log.
class AudioDeviceRepository
{
public:
    explicit AudioDeviceRepository(std::unique_ptr<BaseAudioDevicesDataProvider> provider);

    void addListener(const std::shared_ptr<AudioDevicesChangeListener> &listener);
    void removeListener(const std::shared_ptr<AudioDevicesChangeListener> &listener);

    QCoro::Task<std::optional<QList<AudioDevice>>> getOutputDevices();
    QCoro::Task<std::optional<QList<AudioDevice>>> getInputDevices();
    QCoro::Task<std::optional<AudioDevice>> getDefaultOutputDevice();
    QCoro::Task<std::optional<AudioDevice>> getDefaultInputDevice();
    QCoro::Task<> setOutputDevice(AudioDevice device);
    QCoro::Task<> setInputDevice(AudioDevice device);
    QCoro::Task<bool> checkAudioDevicesAreAvailable();
    QCoro::Task<std::optional<AudioDevice>> getConnectedOutputDevice();
    QCoro::Task<std::optional<AudioDevice>> getConnectedInputDevice();

private:
    std::unique_ptr<BaseAudioDevicesDataProvider> m_provider;
};

} // namespace telvana
