#pragma once

#include "media/media_device_info.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

typedef struct _GstDeviceMonitor GstDeviceMonitor;

namespace telvana::media
{

class GstCallbackRelay;

// The engine's media devices: the audio device list (GStreamer's device
// monitor over PulseAudio), the device-change handler, the devices chosen
// for calls and the capture check. One per process, on the UI thread.
class MediaDevices : public QObject
{
    Q_OBJECT
public:
    explicit MediaDevices(QObject *parent = nullptr);
    ~MediaDevices() override;

    // The engine's device registry of this process (created on first use,
    // on the UI thread); the audio devices provider and the call factory
    // share it.
    static MediaDevices &instance();

    // Audio devices of the given kind ("audioinput", "audiooutput"), or of
    // every kind for an empty text. Empty when no sound server runs.
    QList<MediaDeviceInfo> enumerateDevices(const QString &kind = {}) const;

    // The one device-change handler (replaces any earlier one); called on
    // this object's thread with the notice "devicechange".
    void setOnDeviceChange(std::function<void(const QString &notice)> handler);

    // Devices that new calls use; an empty id means the system default.
    // Throws std::runtime_error when the id is not a listed device of that kind.
    void selectAudioOutput(const QString &deviceId);
    void selectAudioInput(const QString &deviceId);
    QString selectedAudioOutput() const { return m_output; }
    QString selectedAudioInput() const { return m_input; }

    struct CaptureResult {
        bool ok = false;
        QString error;
    };
    // Opens an audio-only capture of the chosen input (or the default) and
    // waits for its first samples, at most `timeoutMs`.
    QCoro::Task<CaptureResult> openCapture(int timeoutMs = 3000);

Q_SIGNALS:
    void devicesChanged();
    // A new choice for calls (running calls follow it).
    void audioOutputSelected(const QString &deviceId);
    void audioInputSelected(const QString &deviceId);

private:
    GstDeviceMonitor *m_monitor = nullptr;
    std::shared_ptr<GstCallbackRelay> m_relay;
    std::function<void(const QString &)> m_onDeviceChange;
    QString m_input;
    QString m_output;
};

} // namespace telvana::media
