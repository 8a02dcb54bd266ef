/*
 * Puts a logging layer over the audio device provider it owns. A method first logs its own name
 * and then hands the call on, so the log shows a request even when the provider's answer is slow
 * or never comes. Device lists and single devices come back exactly as the provider gave them,
 * with an empty optional kept apart from an empty list.
 */
#include "repositories/audio_device_repository.h"

#include "app/app_logs.h"

namespace telvana
{

// Takes over the provider, which must not be null: the methods below use it without a check.
AudioDeviceRepository::AudioDeviceRepository(std::unique_ptr<BaseAudioDevicesDataProvider> provider)
    : m_provider(std::move(provider))
{
}

void AudioDeviceRepository::addListener(const std::shared_ptr<AudioDevicesChangeListener> &listener)
{
    log.d(this, QStringLiteral("addListener"));
    m_provider->addListener(listener);
}

void AudioDeviceRepository::removeListener(const std::shared_ptr<AudioDevicesChangeListener> &listener)
{
    log.d(this, QStringLiteral("removeListener"));
    m_provider->removeListener(listener);
}

QCoro::Task<std::optional<QList<AudioDevice>>> AudioDeviceRepository::getOutputDevices()
{
    log.d(this, QStringLiteral("getOutputDevices"));
    co_return co_await m_provider->getOutputDevices();
}

QCoro::Task<std::optional<QList<AudioDevice>>> AudioDeviceRepository::getInputDevices()
{
    log.d(this, QStringLiteral("getInputDevices"));
    co_return co_await m_provider->getInputDevices();
}

QCoro::Task<std::optional<AudioDevice>> AudioDeviceRepository::getDefaultOutputDevice()
{
    log.d(this, QStringLiteral("getDefaultOutputDevice"));
    co_return co_await m_provider->getDefaultOutputDevice();
}

QCoro::Task<std::optional<AudioDevice>> AudioDeviceRepository::getDefaultInputDevice()
{
    log.d(this, QStringLiteral("getDefaultInputDevice"));
    co_return co_await m_provider->getDefaultInputDevice();
}

// The device is taken by value because the coroutine may suspend: its frame then owns the device,
// whatever the caller does with its own.
QCoro::Task<> AudioDeviceRepository::setOutputDevice(AudioDevice device)
{
    log.d(this, QStringLiteral("setOutputDevice"));
    co_await m_provider->setOutputDevice(std::move(device));
}

QCoro::Task<> AudioDeviceRepository::setInputDevice(AudioDevice device)
{
    log.d(this, QStringLiteral("setInputDevice"));
    co_await m_provider->setInputDevice(std::move(device));
}

QCoro::Task<bool> AudioDeviceRepository::checkAudioDevicesAreAvailable()
{
    log.d(this, QStringLiteral("checkAudioDevicesAreAvailable"));
    co_return co_await m_provider->checkAudioDevicesAreAvailable();
}

QCoro::Task<std::optional<AudioDevice>> AudioDeviceRepository::getConnectedOutputDevice()
{
    log.d(this, QStringLiteral("getConnectedOutputDevice"));
    // The optional is passed on as it is, so a caller has to handle the case of no device.
    co_return co_await m_provider->getConnectedOutputDevice();
}

QCoro::Task<std::optional<AudioDevice>> AudioDeviceRepository::getConnectedInputDevice()
{
    log.d(this, QStringLiteral("getConnectedInputDevice"));
    co_return co_await m_provider->getConnectedInputDevice();
}

} // namespace telvana
