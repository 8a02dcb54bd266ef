#include "media/media_devices.h"

#include "media/gst_callback_relay.h"
#include "media/gst_runtime.h"
#include "media/media_log.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <gst/gst.h>
#include <stdexcept>

namespace telvana::media
{

namespace
{

QString kindOf(GstDevice *device)
{
    gchar *klass = gst_device_get_device_class(device);
    const QString text = QString::fromUtf8(klass);
    g_free(klass);
    if (text.contains(QLatin1String("Audio/Source"))) {
        return QStringLiteral("audioinput");
    }
    if (text.contains(QLatin1String("Audio/Sink"))) {
        return QStringLiteral("audiooutput");
    }
    return text;
}

// The name the call pipelines give to pulsesrc/pulsesink.
QString idOf(GstDevice *device)
{
    QString id;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar *name = nullptr;
        g_object_get(device, "internal-name", &name, nullptr);
        id = QString::fromUtf8(name);
        g_free(name);
    }
    if (id.isEmpty()) {
        if (GstElement *element = gst_device_create_element(device, nullptr)) {
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "device")) {
                gchar *name = nullptr;
                g_object_get(element, "device", &name, nullptr);
                id = QString::fromUtf8(name);
                g_free(name);
            }
            gst_object_unref(element);
        }
    }
    return id;
}

bool isDefaultDevice(GstDevice *device)
{
    GstStructure *properties = gst_device_get_properties(device);
    gboolean isDefault = FALSE;
    if (properties) {
        gst_structure_get_boolean(properties, "is-default", &isDefault);
        gst_structure_free(properties);
    }
    return isDefault;
}

GstBusSyncReply onMonitorMessage(GstBus *, GstMessage *message, gpointer data)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_DEVICE_ADDED:
    case GST_MESSAGE_DEVICE_REMOVED:
    case GST_MESSAGE_DEVICE_CHANGED:
        GstCallbackRelay::from(data)->post([](QObject *target) {
            auto *devices = static_cast<MediaDevices *>(target);
            Q_EMIT devices->devicesChanged();
        });
        break;
    default:
        break;
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// One capture attempt: a pipeline that reports its first buffer or its error.
class CaptureProbe : public QObject
{
    Q_OBJECT
public:
    CaptureProbe(const QString &device, int timeoutMs)
        : m_relay(std::make_shared<GstCallbackRelay>(this))
    {
        m_timer.setSingleShot(true);
        connect(
            &m_timer, &QTimer::timeout, this, [this] { finish(false, QStringLiteral("no audio captured in time")); });
        m_pipeline = gst_pipeline_new("telvana-capture-check");
        GstElement *source = gst_element_factory_make("pulsesrc", nullptr);
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        if (!m_pipeline || !source || !sink) {
            if (source) {
                gst_object_unref(source);
            }
            if (sink) {
                gst_object_unref(sink);
            }
            m_startError = QStringLiteral("the PulseAudio source element is missing");
            return;
        }
        if (!device.isEmpty()) {
            g_object_set(source, "device", device.toUtf8().constData(), nullptr);
        }
        g_object_set(source, "client-name", "Telvana", nullptr);
        g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(m_pipeline), source, sink, nullptr);
        gst_element_link(source, sink);
        GstPad *pad = gst_element_get_static_pad(sink, "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, GstCallbackRelay::userData(m_relay),
            GstCallbackRelay::destroyNotify);
        gst_object_unref(pad);
        GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
        gst_bus_set_sync_handler(bus, onBus, GstCallbackRelay::userData(m_relay), GstCallbackRelay::destroyNotify);
        gst_object_unref(bus);
        m_timer.start(timeoutMs);
    }

    ~CaptureProbe() override { stop(); }

    void start()
    {
        if (!m_startError.isEmpty()) {
            QTimer::singleShot(0, this, [this] { finish(false, m_startError); });
            return;
        }
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            QTimer::singleShot(0, this, [this] {
                finish(false, m_error.isEmpty() ? QStringLiteral("the capture device could not be opened") : m_error);
            });
        }
    }

    QString error() const { return m_error; }

Q_SIGNALS:
    void finished(bool ok);

private:
    static GstPadProbeReturn onBuffer(GstPad *, GstPadProbeInfo *, gpointer data)
    {
        GstCallbackRelay::from(data)->post(
            [](QObject *target) { static_cast<CaptureProbe *>(target)->finish(true, {}); });
        return GST_PAD_PROBE_REMOVE;
    }
    static GstBusSyncReply onBus(GstBus *, GstMessage *message, gpointer data)
    {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            const QString text = gst_runtime::errorText(error, QStringLiteral("capture failed"));
            g_clear_error(&error);
            GstCallbackRelay::from(data)->post(
                [text](QObject *target) { static_cast<CaptureProbe *>(target)->finish(false, text); });
        }
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    void finish(bool ok, const QString &error)
    {
        if (m_done) {
            return;
        }
        m_done = true;
        m_error = error;
        m_timer.stop();
        stop();
        Q_EMIT finished(ok);
    }

    void stop()
    {
        m_relay->detach();
        if (m_pipeline) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
        }
    }

    std::shared_ptr<GstCallbackRelay> m_relay;
    GstElement *m_pipeline = nullptr;
    QTimer m_timer;
    QString m_startError;
    QString m_error;
    bool m_done = false;
};

} // namespace

MediaDevices::MediaDevices(QObject *parent)
    : QObject(parent)
    , m_relay(std::make_shared<GstCallbackRelay>(this))
{
    gst_runtime::ensureInitialized();
    m_monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(m_monitor, "Audio/Source", nullptr);
    gst_device_monitor_add_filter(m_monitor, "Audio/Sink", nullptr);
    GstBus *bus = gst_device_monitor_get_bus(m_monitor);
    gst_bus_set_sync_handler(
        bus, onMonitorMessage, GstCallbackRelay::userData(m_relay), GstCallbackRelay::destroyNotify);
    gst_object_unref(bus);
    if (!gst_device_monitor_start(m_monitor)) {
        qCInfo(lcMedia) << "no audio device provider could start (no sound server?)";
    }
    connect(this, &MediaDevices::devicesChanged, this, [this] {
        if (m_onDeviceChange) {
            m_onDeviceChange(QStringLiteral("devicechange"));
        }
    });
}

MediaDevices &MediaDevices::instance()
{
    static MediaDevices *devices = new MediaDevices; // lives for the process
    return *devices;
}

MediaDevices::~MediaDevices()
{
    m_relay->detach();
    if (m_monitor) {
        gst_device_monitor_stop(m_monitor);
        gst_object_unref(m_monitor);
    }
}

QList<MediaDeviceInfo> MediaDevices::enumerateDevices(const QString &kind) const
{
    QList<MediaDeviceInfo> result;
    GList *devices = gst_device_monitor_get_devices(m_monitor);
    for (GList *it = devices; it; it = it->next) {
        GstDevice *device = GST_DEVICE(it->data);
        MediaDeviceInfo info;
        info.kind = kindOf(device);
        if (!kind.isEmpty() && info.kind != kind) {
            continue;
        }
        info.deviceId = idOf(device);
        gchar *name = gst_device_get_display_name(device);
        info.label = QString::fromUtf8(name);
        g_free(name);
        info.isDefault = isDefaultDevice(device);
        result.append(info);
    }
    g_list_free_full(devices, gst_object_unref);
    return result;
}

void MediaDevices::setOnDeviceChange(std::function<void(const QString &)> handler)
{
    m_onDeviceChange = std::move(handler);
}

void MediaDevices::selectAudioOutput(const QString &deviceId)
{
    if (!deviceId.isEmpty()) {
        const auto outputs = enumerateDevices(QStringLiteral("audiooutput"));
        if (std::none_of(
                outputs.begin(), outputs.end(), [&](const MediaDeviceInfo &d) { return d.deviceId == deviceId; })) {
            throw std::runtime_error("no audio output device with this id");
        }
    }
    m_output = deviceId;
    Q_EMIT audioOutputSelected(deviceId);
}

void MediaDevices::selectAudioInput(const QString &deviceId)
{
    if (!deviceId.isEmpty()) {
        const auto inputs = enumerateDevices(QStringLiteral("audioinput"));
        if (std::none_of(
                inputs.begin(), inputs.end(), [&](const MediaDeviceInfo &d) { return d.deviceId == deviceId; })) {
            throw std::runtime_error("no audio input device with this id");
        }
    }
    m_input = deviceId;
    Q_EMIT audioInputSelected(deviceId);
}

QCoro::Task<MediaDevices::CaptureResult> MediaDevices::openCapture(int timeoutMs)
{
    auto *probe = new CaptureProbe(m_input, timeoutMs);
    QPointer<CaptureProbe> guard(probe);
    QTimer::singleShot(0, probe, [probe] { probe->start(); });
    const bool ok = co_await qCoro(probe, &CaptureProbe::finished);
    CaptureResult result { ok, guard ? guard->error() : QString() };
    if (guard) {
        guard->deleteLater();
    }
    co_return result;
}

} // namespace telvana::media

#include "media_devices.moc"
