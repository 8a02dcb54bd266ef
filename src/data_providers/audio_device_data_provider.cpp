/*
 * Lists, selects and checks audio devices through the media engine, and asks the sound system for
 * its defaults. Engine notices enter through the handler set in the constructor and go out to the
 * registered listeners. The device calls catch standard exceptions, log them and answer with
 * nullopt, false or plain completion, so callers see a failure only in the result.
 */
#include "data_providers/audio_device_data_provider.h"

#include "app/app_logs.h"
#include "media/media_devices.h"
#include "media/pulse_audio_system.h"

#include <exception>

namespace telvana
{

namespace
{

const char *kAudioDevicesDataProviderTag = "AudioDevicesDataProvider";

} // namespace

// Any kind other than the two known ones still gives a device, with its id and label kept and the
// type unknown.
AudioDevice audioDeviceFromMediaDeviceInfo(const media::MediaDeviceInfo &info)
{
    AudioDeviceType type = AudioDeviceType::unknown;
    if (info.kind == QLatin1String("audioinput")) {
        type = AudioDeviceType::input;
    } else if (info.kind == QLatin1String("audiooutput")) {
        type = AudioDeviceType::output;
    }
    return AudioDevice { info.deviceId, info.label, type };
}

void BaseAudioDevicesDataProvider::addListener(const std::shared_ptr<AudioDevicesChangeListener> &listener)
{
    // Null is ignored, but duplicates are not filtered: a listener added twice hears each notice
    // twice and needs two removals.
    if (listener) {
        m_listeners.append(listener);
    }
}

void BaseAudioDevicesDataProvider::removeListener(const std::shared_ptr<AudioDevicesChangeListener> &listener)
{
    if (listener) {
        m_listeners.removeOne(listener);
    }
}

void BaseAudioDevicesDataProvider::notifyListeners(const QString &notice)
{
    // A copy: the list stays as it was for the length of one notice.
    const auto listeners = m_listeners;
    // The copy also holds the listeners alive, so a callback may add or remove listeners during
    // the loop. One removed meanwhile still gets this notice; one added waits for the next.
    for (const auto &listener : listeners) {
        try {
            if (listener->callback) {
                listener->callback(notice);
            }
        } catch (const std::exception &error) {
            log.e(kAudioDevicesDataProviderTag,
                QStringLiteral("AndroidAudioDevicesDataProvider:AudioDevicesChangeListener"), error);
        } catch (...) {
            log.e(kAudioDevicesDataProviderTag,
                QStringLiteral("AndroidAudioDevicesDataProvider:AudioDevicesChangeListener"), "unknown error");
        }
    }
}

WindowsAudioDevicesDataProvider::WindowsAudioDevicesDataProvider(
    media::MediaDevices &engine, std::shared_ptr<media::SystemAudioDevices> system)
    : m_engine(engine)
    , m_system(std::move(system))
{
    // Comes after the members are set. The handler captures a bare this, which is why the
    // destructor has to take it back from the engine.
    setListenerOnWebRTC();
}

WindowsAudioDevicesDataProvider::~WindowsAudioDevicesDataProvider()
{
    // The engine outlives us; its handler must not call into a dead provider.
    m_engine.setOnDeviceChange({});
}

void WindowsAudioDevicesDataProvider::setListenerOnWebRTC()
{
    m_engine.setOnDeviceChange([this](const QString &notice) { notifyListeners(notice); });
}

// An empty list means that the engine found no device of this kind, nullopt that the enumeration
// threw. The operation name serves only the log line.
std::optional<QList<AudioDevice>> WindowsAudioDevicesDataProvider::devicesOfKind(
    const QString &kind, const char *operation)
{
    try {
        QList<AudioDevice> devices;
        for (const media::MediaDeviceInfo &info : m_engine.enumerateDevices(kind)) {
            devices.append(audioDeviceFromMediaDeviceInfo(info));
        }
        return devices;
    } catch (const std::exception &error) {
        log.e(kAudioDevicesDataProviderTag, QLatin1String(operation), error);
        return std::nullopt;
    }
}

QCoro::Task<std::optional<QList<AudioDevice>>> WindowsAudioDevicesDataProvider::getOutputDevices()
{
    co_return devicesOfKind(QStringLiteral("audiooutput"), "getOutputDevices");
}

QCoro::Task<std::optional<QList<AudioDevice>>> WindowsAudioDevicesDataProvider::getInputDevices()
{
    co_return devicesOfKind(QStringLiteral("audioinput"), "getInputDevices");
}

// Asks the engine for its list first and goes on to the system only if there is at least one
// device in that direction. A failed enumeration ends here as well, under the same "devices list
// is empty" warning. The type of the result follows the direction asked for, not anything the
// system reports.
QCoro::Task<std::optional<AudioDevice>> WindowsAudioDevicesDataProvider::defaultDevice(bool output)
{
    const QString operation
        = output ? QStringLiteral("getDefaultOutputDevice") : QStringLiteral("getDefaultInputDevice");
    // (not a conditional expression around co_await: g++ 12 miscompiles it)
    std::optional<QList<AudioDevice>> devices;
    if (output) {
        devices = co_await getOutputDevices();
    } else {
        devices = co_await getInputDevices();
    }
    if (!devices || devices->isEmpty()) {
        log.w(kAudioDevicesDataProviderTag, operation + QStringLiteral(": devices list is empty"));
        co_return std::nullopt;
    }
    try {
        const auto kind = output ? media::SystemAudioDevices::Kind::Output : media::SystemAudioDevices::Kind::Input;
        const auto device = co_await m_system->defaultDevice(kind);
        if (!device) {
            log.e(kAudioDevicesDataProviderTag, operation, "the system reports no default device");
            co_return std::nullopt;
        }
        co_return AudioDevice { device->id, device->name, output ? AudioDeviceType::output : AudioDeviceType::input };
    } catch (const std::exception &error) {
        log.e(kAudioDevicesDataProviderTag, operation, error);
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<AudioDevice>> WindowsAudioDevicesDataProvider::getDefaultOutputDevice()
{
    co_return co_await defaultDevice(true);
}

QCoro::Task<std::optional<AudioDevice>> WindowsAudioDevicesDataProvider::getDefaultInputDevice()
{
    co_return co_await defaultDevice(false);
}

// Two separate steps with a try block each: the engine's output is switched first, then the system
// default. If the engine refuses the device, the system default is still set. The device is taken
// by value so that the coroutine has its own copy across the co_await.
QCoro::Task<> WindowsAudioDevicesDataProvider::setOutputDevice(AudioDevice device)
{
    try {
        m_engine.selectAudioOutput(device.id);
    } catch (const std::exception &error) {
        log.e(kAudioDevicesDataProviderTag, QStringLiteral("setOutputDevice: device:") + device.toString(), error);
    }
    try {
        co_await m_system->setDefaultDevice(media::SystemAudioDevices::Kind::Output, device.id);
    } catch (const std::exception &error) {
        log.e(kAudioDevicesDataProviderTag, QStringLiteral("setOutputDevice"), error);
    }
}

// Unlike setOutputDevice(), this changes only the engine's choice and leaves the system's default
// input alone.
QCoro::Task<> WindowsAudioDevicesDataProvider::setInputDevice(AudioDevice device)
{
    try {
        m_engine.selectAudioInput(device.id);
    } catch (const std::exception &error) {
        log.e(kAudioDevicesDataProviderTag, QStringLiteral("setInputDevice: device:") + device.toString(), error);
    }
    co_return;
}

// The check is an actual attempt to open the capture, not a look at the device lists. A refusal
// reported in the result and a thrown error both end as false, each with its log line.
QCoro::Task<bool> WindowsAudioDevicesDataProvider::checkAudioDevicesAreAvailable()
{
    try {
        const auto result = co_await m_engine.openCapture();
        if (!result.ok) {
            log.e(kAudioDevicesDataProviderTag, QStringLiteral("checkAudioDevicesAreAvailable"), result.error);
        }
        co_return result.ok;
    } catch (const std::exception &error) {
        log.e(kAudioDevicesDataProviderTag, QStringLiteral("checkAudioDevicesAreAvailable"), error);
        co_return false;
    }
}

// No connected device is ever reported here, so callers need another source, such as the default
// device.
QCoro::Task<std::optional<AudioDevice>> WindowsAudioDevicesDataProvider::getConnectedOutputDevice()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<AudioDevice>> WindowsAudioDevicesDataProvider::getConnectedInputDevice()
{
    co_return std::nullopt;
}

// The engine is kept by reference and must outlive the provider, whose destructor still calls it.
// Each call makes a new provider with a PulseAudioSystem of its own.
std::unique_ptr<BaseAudioDevicesDataProvider> AudioDevicesDataProvider(media::MediaDevices &engine)
{
    return std::make_unique<WindowsAudioDevicesDataProvider>(engine, std::make_shared<media::PulseAudioSystem>());
}

std::unique_ptr<BaseAudioDevicesDataProvider> AudioDevicesDataProvider()
{
    return AudioDevicesDataProvider(media::MediaDevices::instance());
}

} // namespace telvana
