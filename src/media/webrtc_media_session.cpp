#include "media/webrtc_media_session.h"

#include "media/gst_callback_relay.h"
#include "media/gst_runtime.h"
#include "media/ice_configuration.h"
#include "media/sdp_tools.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include "media/media_log.h"
#include "media/pulse_audio_system.h"

#include <QUuid>
#include <QPointer>

#include <atomic>
#include <mutex>

namespace telvana::media {

namespace {

std::atomic<int> g_livePipelines{0};

void pipelineFinalized(gpointer, GObject *)
{
    --g_livePipelines;
}

int dtmfEventOf(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        return c.unicode() - '0';
    }
    switch (c.toUpper().unicode()) {
    case '*':
        return 10;
    case '#':
        return 11;
    case 'A':
        return 12;
    case 'B':
        return 13;
    case 'C':
        return 14;
    case 'D':
        return 15;
    default:
        return -1;
    }
}

QString digitOf(int event)
{
    static const char digits[] = "0123456789*#ABCD";
    if (event < 0 || event > 15) {
        return {};
    }
    return QString(QLatin1Char(digits[event]));
}

bool sends(sip::MediaDirection d)
{
    return d == sip::MediaDirection::SendRecv || d == sip::MediaDirection::SendOnly;
}

bool receives(sip::MediaDirection d)
{
    return d == sip::MediaDirection::SendRecv || d == sip::MediaDirection::RecvOnly;
}

// Payload type, RTP timestamp and payload of one RTP packet, or false.
bool parseRtp(const guint8 *data, gsize size, int &pt, quint32 &timestamp, const guint8 *&payload, gsize &payloadSize)
{
    if (size < 12 || (data[0] >> 6) != 2) {
        return false;
    }
    const int csrcCount = data[0] & 0x0f;
    const bool extension = data[0] & 0x10;
    gsize offset = 12 + gsize(csrcCount) * 4;
    if (extension) {
        if (size < offset + 4) {
            return false;
        }
        const gsize words = (gsize(data[offset + 2]) << 8) | data[offset + 3];
        offset += 4 + words * 4;
    }
    if (size < offset) {
        return false;
    }
    gsize end = size;
    if (data[0] & 0x20) {
        const guint8 padding = data[size - 1];
        if (padding > end - offset) {
            return false;
        }
        end -= padding;
    }
    pt = data[1] & 0x7f;
    timestamp = (quint32(data[4]) << 24) | (quint32(data[5]) << 16) | (quint32(data[6]) << 8) | quint32(data[7]);
    payload = data + offset;
    payloadSize = end - offset;
    return true;
}

GstElement *make(const char *factory, const char *name = nullptr)
{
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element) {
        qCWarning(lcMedia) << "missing GStreamer element" << factory;
    }
    return element;
}

} // namespace

// What the streaming threads need of the session, kept apart from it so that
// a streaming thread never touches the session object itself.
struct ReceiveTaps {
    std::mutex mutex;
    std::shared_ptr<GstCallbackRelay> relay;
    GstElement *pipeline = nullptr;      // not owned
    GstElement *receiveEntry = nullptr;  // depayloader of the audio chain, not owned
    bool audioLinked = false;
    int dtmfPt = 101;
    AudioAnalyzer analyzer;
    quint32 lastReceivedEventTimestamp = 0;
    bool haveReceivedEvent = false;
    quint32 lastSentEventTimestamp = 0;
    bool haveSentEvent = false;
};

// GStreamer callbacks. They run on GStreamer's threads and only post work to
// the session's thread through the relay.
struct WebRtcSessionCallbacks {
    static ReceiveTaps *tapsOf(gpointer data) { return static_cast<std::shared_ptr<ReceiveTaps> *>(data)->get(); }
    static gpointer tapsData(const std::shared_ptr<ReceiveTaps> &taps) { return new std::shared_ptr<ReceiveTaps>(taps); }
    static void tapsFree(gpointer data) { delete static_cast<std::shared_ptr<ReceiveTaps> *>(data); }
    static void tapsClosureFree(gpointer data, GClosure *) { tapsFree(data); }

    static void post(GstCallbackRelay *relay, std::function<void(WebRtcMediaSession *)> work)
    {
        relay->post([work = std::move(work)](QObject *target) { work(static_cast<WebRtcMediaSession *>(target)); });
    }

    static GstPadProbeReturn onLevelProbe(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        ReceiveTaps *taps = tapsOf(data);
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstMapInfo map;
        if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            return GST_PAD_PROBE_OK;
        }
        std::vector<AudioLevel> levels;
        {
            std::lock_guard lock(taps->mutex);
            taps->analyzer.feed(reinterpret_cast<const int16_t *>(map.data), map.size / 2,
                                [&levels](const AudioLevel &level) { levels.push_back(level); });
        }
        gst_buffer_unmap(buffer, &map);
        for (const AudioLevel &level : levels) {
            post(taps->relay.get(), [level](WebRtcMediaSession *session) {
                Q_EMIT session->audioLevelMeasured(level.rmsDb, level.dominantHz);
            });
        }
        return GST_PAD_PROBE_OK;
    }

    // The event code of a telephone-event packet that starts a new event
    // (RFC 4733 payload: event, E/R/volume, duration), else -1.
    static int newTelephoneEvent(ReceiveTaps *taps, GstBuffer *buffer, bool sent)
    {
        GstMapInfo map;
        if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            return -1;
        }
        int pt = -1;
        quint32 timestamp = 0;
        const guint8 *payload = nullptr;
        gsize payloadSize = 0;
        int event = -1;
        if (parseRtp(map.data, map.size, pt, timestamp, payload, payloadSize) && payloadSize >= 4) {
            std::lock_guard lock(taps->mutex);
            if (pt == taps->dtmfPt) {
                quint32 &last = sent ? taps->lastSentEventTimestamp : taps->lastReceivedEventTimestamp;
                bool &have = sent ? taps->haveSentEvent : taps->haveReceivedEvent;
                if (!have || last != timestamp) {
                    have = true;
                    last = timestamp;
                    event = payload[0];
                }
            }
        }
        gst_buffer_unmap(buffer, &map);
        return event;
    }

    static int receivedEventOf(ReceiveTaps *taps, GstBuffer *buffer)
    {
        return newTelephoneEvent(taps, buffer, false);
    }

    static void reportReceived(ReceiveTaps *taps, int event)
    {
        if (event >= 0 && event <= 15) {
            const QString digit = digitOf(event);
            post(taps->relay.get(), [digit](WebRtcMediaSession *session) { Q_EMIT session->dtmfReceived(digit); });
        }
    }

    // Decrypted RTP entering webrtcbin's RTP bin: telephone events are read
    // here, since webrtcbin hands out only the first payload type of a stream.
    static GstPadProbeReturn onReceivedRtpProbe(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        ReceiveTaps *taps = tapsOf(data);
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
            GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
            for (guint i = 0; list && i < gst_buffer_list_length(list); ++i) {
                reportReceived(taps, receivedEventOf(taps, gst_buffer_list_get(list, i)));
            }
        } else {
            reportReceived(taps, receivedEventOf(taps, GST_PAD_PROBE_INFO_BUFFER(info)));
        }
        return GST_PAD_PROBE_OK;
    }

    static void onRtpBinPadAdded(GstElement *, GstPad *pad, gpointer data)
    {
        gchar *name = gst_pad_get_name(pad);
        const bool rtpIn = g_str_has_prefix(name, "recv_rtp_sink_");
        g_free(name);
        if (rtpIn) {
            gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                              onReceivedRtpProbe, tapsData(*static_cast<std::shared_ptr<ReceiveTaps> *>(data)), tapsFree);
        }
    }

    static GstPadProbeReturn onSentEventProbe(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        ReceiveTaps *taps = tapsOf(data);
        const int event = newTelephoneEvent(taps, GST_PAD_PROBE_INFO_BUFFER(info), true);
        if (event >= 0 && event <= 15) {
            const QString digit = digitOf(event);
            post(taps->relay.get(), [digit](WebRtcMediaSession *session) { Q_EMIT session->dtmfSent(digit); });
        }
        return GST_PAD_PROBE_OK;
    }

    // A new stream from webrtcbin: Opus goes to the playback chain, telephone
    // events to a sink whose probe reports the digits.
    static void onPadAdded(GstElement *, GstPad *pad, gpointer data)
    {
        ReceiveTaps *taps = tapsOf(data);
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
            return;
        }
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (!caps) {
            caps = gst_pad_query_caps(pad, nullptr);
        }
        QString encoding;
        int pt = -1;
        if (caps && gst_caps_get_size(caps) > 0) {
            const GstStructure *s = gst_caps_get_structure(caps, 0);
            if (const gchar *name = gst_structure_get_string(s, "encoding-name")) {
                encoding = QString::fromUtf8(name).toUpper();
            }
            gst_structure_get_int(s, "payload", &pt);
        }
        if (caps) {
            gst_caps_unref(caps);
        }
        qCDebug(lcMedia) << "remote stream" << encoding << pt;
        std::unique_lock lock(taps->mutex);
        if (!taps->pipeline) {
            return;
        }
        GstElement *pipeline = taps->pipeline;
        if (encoding == QLatin1String("TELEPHONE-EVENT") || (pt >= 0 && pt == taps->dtmfPt)) {
            lock.unlock();
            GstElement *sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
            gst_bin_add(GST_BIN(pipeline), sink);
            GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
            gst_pad_link(pad, sinkPad);
            gst_object_unref(sinkPad);
            gst_element_sync_state_with_parent(sink);
            return;
        }
        if (taps->audioLinked || !taps->receiveEntry) {
            return;
        }
        taps->audioLinked = true;
        GstPad *entry = gst_element_get_static_pad(taps->receiveEntry, "sink");
        lock.unlock();
        const GstPadLinkReturn linked = gst_pad_link(pad, entry);
        gst_object_unref(entry);
        post(taps->relay.get(), [linked, encoding, pt](WebRtcMediaSession *session) {
            if (linked == GST_PAD_LINK_OK) {
                Q_EMIT session->remoteStreamAdded();
            } else {
                qCWarning(lcMedia) << "could not link the remote stream" << encoding << pt << linked;
            }
        });
    }

    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
    {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gchar *debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            const QString source = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
            const QString text = gst_runtime::errorText(error, QStringLiteral("pipeline error"));
            g_clear_error(&error);
            g_free(debug);
            post(GstCallbackRelay::from(data), [source, text](WebRtcMediaSession *session) {
                session->onPipelineError(source + QStringLiteral(": ") + text);
            });
        }
        // A sync handler that drops a message owns it.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    static void onGatheringState(GstElement *, GParamSpec *, gpointer data)
    {
        post(GstCallbackRelay::from(data), [](WebRtcMediaSession *session) { session->onGatheringStateChanged(); });
    }

    static void onConnectionState(GstElement *, GParamSpec *, gpointer data)
    {
        post(GstCallbackRelay::from(data), [](WebRtcMediaSession *session) { session->onConnectionStateChanged(); });
    }

    static void onIceCandidate(GstElement *, guint, gchar *candidate, gpointer data)
    {
        const QByteArray line = QByteArray("a=") + candidate;
        post(GstCallbackRelay::from(data), [line](WebRtcMediaSession *session) {
            if (!session->m_localCandidates.contains(line)) {
                session->m_localCandidates.append(line);
            }
        });
    }

    // Reply of create-offer / create-answer: the SDP text, or the error.
    static void onDescriptionCreated(GstPromise *promise, gpointer data)
    {
        const GstStructure *reply = gst_promise_get_reply(promise);
        QByteArray sdp;
        QString error;
        bool offer = true;
        if (!reply) {
            error = QStringLiteral("no reply from webrtcbin");
        } else {
            GError *gerror = nullptr;
            if (gst_structure_has_field(reply, "error")) {
                gst_structure_get(reply, "error", G_TYPE_ERROR, &gerror, nullptr);
                error = gst_runtime::errorText(gerror, QStringLiteral("description refused"));
                g_clear_error(&gerror);
            }
            GstWebRTCSessionDescription *description = nullptr;
            offer = gst_structure_has_field(reply, "offer");
            gst_structure_get(reply, offer ? "offer" : "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description,
                              nullptr);
            if (description) {
                gchar *text = gst_sdp_message_as_text(description->sdp);
                sdp = text;
                g_free(text);
                gst_webrtc_session_description_free(description);
            } else if (error.isEmpty()) {
                error = QStringLiteral("webrtcbin gave no description");
            }
        }
        gst_promise_unref(promise);
        post(GstCallbackRelay::from(data), [sdp, error, offer](WebRtcMediaSession *session) {
            if (!error.isEmpty() || sdp.isEmpty()) {
                session->fail(QStringLiteral("creating the ") + (offer ? QStringLiteral("offer") : QStringLiteral("answer"))
                              + QStringLiteral(" failed: ") + error);
                return;
            }
            session->onDescriptionText(sdp, offer);
        });
    }

    // Reply of set-local-description / set-remote-description.
    static void onDescriptionSet(GstPromise *promise, gpointer data, bool local)
    {
        const GstStructure *reply = gst_promise_get_reply(promise);
        QString error;
        if (reply && gst_structure_has_field(reply, "error")) {
            GError *gerror = nullptr;
            gst_structure_get(reply, "error", G_TYPE_ERROR, &gerror, nullptr);
            error = gst_runtime::errorText(gerror, QStringLiteral("description refused"));
            g_clear_error(&gerror);
        }
        gst_promise_unref(promise);
        post(GstCallbackRelay::from(data), [error, local](WebRtcMediaSession *session) {
            if (!error.isEmpty()) {
                session->fail((local ? QStringLiteral("local") : QStringLiteral("remote"))
                              + QStringLiteral(" description refused: ") + error);
                return;
            }
            if (local) {
                session->onLocalSet();
            } else {
                session->onRemoteSet();
            }
        });
    }
    static void onLocalDescriptionSet(GstPromise *promise, gpointer data) { onDescriptionSet(promise, data, true); }
    static void onRemoteDescriptionSet(GstPromise *promise, gpointer data) { onDescriptionSet(promise, data, false); }
};

int WebRtcMediaSession::livePipelineCount()
{
    return g_livePipelines.load();
}

WebRtcMediaSession::WebRtcMediaSession(const sip::PeerConnectionConfig &config, const MediaSessionOptions &options,
                                       QObject *parent)
    : sip::MediaSession(parent)
    , m_config(config)
    , m_options(options)
    , m_relay(std::make_shared<GstCallbackRelay>(this))
    , m_taps(std::make_shared<ReceiveTaps>())
{
    gst_runtime::ensureInitialized();
    m_taps->relay = m_relay;
    m_streamTag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_gatheringTimer.setSingleShot(true);
    m_connectTimer.setSingleShot(true);
    m_dtmfTimer.setSingleShot(true);
    connect(&m_gatheringTimer, &QTimer::timeout, this, [this] {
        if (m_waitingForGathering) {
            qCInfo(lcMedia) << "ICE gathering not complete after" << m_options.gatheringTimeoutMs << "ms; sending what we have";
            finishLocalDescription();
        }
    });
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::Connecting || m_state == State::Negotiating) {
            fail(QStringLiteral("media connection timed out"));
        }
    });
    connect(&m_dtmfTimer, &QTimer::timeout, this, &WebRtcMediaSession::nextDtmf);
}

WebRtcMediaSession::~WebRtcMediaSession()
{
    teardown();
}

bool WebRtcMediaSession::ensurePipeline(int opusPt, int dtmfPt)
{
    if (m_pipeline) {
        return true;
    }
    m_opusPt = opusPt;
    m_dtmfPt = dtmfPt;

    GstElement *pipeline = gst_pipeline_new("telvana-call");
    GstElement *webrtc = make("webrtcbin", "webrtc");
    GstElement *source = m_options.testMode ? make("audiotestsrc") : make("pulsesrc");
    GstElement *convert = make("audioconvert");
    GstElement *resample = make("audioresample");
    GstElement *rawCaps = make("capsfilter");
    GstElement *sendVolume = make("volume");
    GstElement *valve = make("valve");
    GstElement *encoder = make("opusenc");
    GstElement *payloader = make("rtpopuspay");
    GstElement *dtmfSource = make("rtpdtmfsrc");
    GstElement *mux = make("rtpdtmfmux");
    GstElement *sendCaps = make("capssetter");
    GstElement *depay = make("rtpopusdepay");
    GstElement *decoder = make("opusdec");
    GstElement *convert2 = make("audioconvert");
    GstElement *resample2 = make("audioresample");
    GstElement *playCaps = make("capsfilter");
    GstElement *receiveVolume = make("volume");
    GstElement *sink = m_options.testMode ? make("fakesink") : make("pulsesink");

    GstElement *all[] = {webrtc, source, convert, resample, rawCaps, sendVolume, valve, encoder, payloader, dtmfSource,
                         mux, sendCaps, depay, decoder, convert2, resample2, playCaps, receiveVolume, sink};
    bool complete = pipeline != nullptr;
    for (GstElement *element : all) {
        complete = complete && element;
    }
    if (!complete) {
        for (GstElement *element : all) {
            if (element) {
                gst_object_unref(gst_object_ref_sink(element));
            }
        }
        if (pipeline) {
            gst_object_unref(gst_object_ref_sink(pipeline));
        }
        fail(QStringLiteral("a GStreamer element for calls is missing"));
        return false;
    }
    for (GstElement *element : all) {
        gst_bin_add(GST_BIN(pipeline), element);
    }
    ++g_livePipelines;
    g_object_weak_ref(G_OBJECT(pipeline), pipelineFinalized, nullptr);

    // Capture side.
    if (m_options.testMode) {
        g_object_set(source, "is-live", TRUE, "freq", m_options.toneFrequency, "volume", 0.5, "samplesperbuffer", 960,
                     nullptr);
        gst_util_set_object_arg(G_OBJECT(source), "wave", "sine");
    } else {
        if (!m_options.inputDevice.isEmpty()) {
            g_object_set(source, "device", m_options.inputDevice.toUtf8().constData(), nullptr);
        }
        g_object_set(source, "client-name", "Telvana", nullptr);
        if (!m_options.outputDevice.isEmpty()) {
            g_object_set(sink, "device", m_options.outputDevice.toUtf8().constData(), nullptr);
        }
        g_object_set(sink, "client-name", "Telvana", nullptr);
        GstStructure *properties = gst_structure_new("props", "telvana.stream", G_TYPE_STRING,
                                                     m_streamTag.toUtf8().constData(), "media.role", G_TYPE_STRING,
                                                     "phone", nullptr);
        g_object_set(source, "stream-properties", properties, nullptr);
        g_object_set(sink, "stream-properties", properties, nullptr);
        gst_structure_free(properties);
    }
    GstCaps *mono = gst_caps_from_string("audio/x-raw,rate=48000,channels=1");
    g_object_set(rawCaps, "caps", mono, nullptr);
    gst_caps_unref(mono);
    g_object_set(sendVolume, "mute", m_muted ? TRUE : FALSE, nullptr);
    g_object_set(payloader, "pt", guint(opusPt), nullptr);
    g_object_set(dtmfSource, "pt", guint(dtmfPt), "clock-rate", guint(48000), nullptr);
    gst_element_link_many(source, convert, resample, rawCaps, sendVolume, valve, encoder, payloader, nullptr);
    GstPad *payloaderSrc = gst_element_get_static_pad(payloader, "src");
    GstPad *muxMain = gst_element_request_pad_simple(mux, "sink_%u");
    gst_pad_link(payloaderSrc, muxMain);
    gst_object_unref(payloaderSrc);
    gst_object_unref(muxMain);
    GstPad *dtmfSrc = gst_element_get_static_pad(dtmfSource, "src");
    GstPad *muxPriority = gst_element_request_pad_simple(mux, "priority_sink_%u");
    gst_pad_link(dtmfSrc, muxPriority);
    gst_object_unref(dtmfSrc);
    gst_object_unref(muxPriority);

    // Playback side; webrtcbin's pad-added links the remote stream to `depay`.
    GstCaps *s16 = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=1");
    g_object_set(playCaps, "caps", s16, nullptr);
    gst_caps_unref(s16);
    g_object_set(decoder, "plc", TRUE, nullptr);
    g_object_set(receiveVolume, "mute", m_remoteAudioEnabled ? FALSE : TRUE, nullptr);
    if (m_options.testMode) {
        g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
        GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
        gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, WebRtcSessionCallbacks::onLevelProbe, WebRtcSessionCallbacks::tapsData(m_taps), WebRtcSessionCallbacks::tapsFree);
        gst_object_unref(sinkPad);
    } else {
        g_object_set(sink, "async", FALSE, nullptr);
    }
    gst_element_link_many(depay, decoder, convert2, resample2, playCaps, receiveVolume, sink, nullptr);

    // webrtcbin: ICE servers, policy, bundle.
    gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
    const QString stun = ice_configuration::stunServerUri(m_config);
    if (!stun.isEmpty()) {
        g_object_set(webrtc, "stun-server", stun.toUtf8().constData(), nullptr);
    }
    for (const QString &turn : ice_configuration::turnServerUris(m_config)) {
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtc, "add-turn-server", turn.toUtf8().constData(), &added);
        if (!added) {
            qCWarning(lcMedia) << "TURN server refused by the ICE agent";
        }
    }
    if (m_config.relayOnly) {
        gst_util_set_object_arg(G_OBJECT(webrtc), "ice-transport-policy", "relay");
    }
    const QStringList local = gst_runtime::localAddressesFor(m_options.localAddresses);
    if (!gst_runtime::addLocalAddresses(webrtc, local)) {
        qCWarning(lcMedia) << "could not add local ICE addresses" << local;
    }

    // The mux switches its caps to telephone-event while a digit is sent;
    // webrtcbin must always see Opus, or an offer built meanwhile loses it.
    const QByteArray opusCaps = QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,payload=%1,"
                                               "clock-rate=48000,encoding-params=(string)2")
                                    .arg(opusPt)
                                    .toUtf8();
    GstCaps *forced = gst_caps_from_string(opusCaps.constData());
    g_object_set(sendCaps, "caps", forced, "join", FALSE, "replace", FALSE, nullptr);
    gst_caps_unref(forced);
    gst_element_link(mux, sendCaps);
    GstPad *muxSrc = gst_element_get_static_pad(sendCaps, "src");
    gst_pad_add_probe(muxSrc, GST_PAD_PROBE_TYPE_BUFFER, WebRtcSessionCallbacks::onSentEventProbe, WebRtcSessionCallbacks::tapsData(m_taps), WebRtcSessionCallbacks::tapsFree);
    GstPad *webrtcSink = gst_element_request_pad_simple(webrtc, "sink_%u");
    gst_pad_link(muxSrc, webrtcSink);
    gst_object_unref(muxSrc);
    gst_object_unref(webrtcSink);

    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_signal_emit_by_name(webrtc, "get-transceiver", 0, &transceiver);
    if (transceiver) {
        const QByteArray codecs = QStringLiteral(
            "application/x-rtp,media=audio,encoding-name=OPUS,payload=%1,clock-rate=48000,encoding-params=(string)2;"
            "application/x-rtp,media=audio,encoding-name=TELEPHONE-EVENT,payload=%2,clock-rate=48000")
            .arg(opusPt).arg(dtmfPt).toUtf8();
        GstCaps *preferences = gst_caps_from_string(codecs.constData());
        g_object_set(transceiver, "codec-preferences", preferences, nullptr);
        gst_caps_unref(preferences);
        gst_object_unref(transceiver);
    }

    {
        std::lock_guard lock(m_taps->mutex);
        m_taps->pipeline = pipeline;
        m_taps->receiveEntry = depay;
        m_taps->dtmfPt = dtmfPt;
    }

    // Signals from webrtcbin's own threads: carried to this thread.
    auto relayed = [this](GstElement *element, const char *signal, GCallback callback) {
        g_signal_connect_data(element, signal, callback, GstCallbackRelay::userData(m_relay),
                              GstCallbackRelay::closureNotify, GConnectFlags(0));
    };
    relayed(webrtc, "notify::ice-gathering-state", G_CALLBACK(WebRtcSessionCallbacks::onGatheringState));
    relayed(webrtc, "notify::connection-state", G_CALLBACK(WebRtcSessionCallbacks::onConnectionState));
    relayed(webrtc, "on-ice-candidate", G_CALLBACK(WebRtcSessionCallbacks::onIceCandidate));
    if (GstElement *rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin")) {
        g_signal_connect_data(rtpbin, "pad-added", G_CALLBACK(WebRtcSessionCallbacks::onRtpBinPadAdded),
                              WebRtcSessionCallbacks::tapsData(m_taps), WebRtcSessionCallbacks::tapsClosureFree,
                              GConnectFlags(0));
        gst_object_unref(rtpbin);
    } else {
        qCWarning(lcMedia) << "webrtcbin has no rtpbin: received DTMF will not be reported";
    }
    g_signal_connect_data(webrtc, "pad-added", G_CALLBACK(WebRtcSessionCallbacks::onPadAdded),
                          WebRtcSessionCallbacks::tapsData(m_taps), WebRtcSessionCallbacks::tapsClosureFree,
                          GConnectFlags(0));

    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    gst_bus_set_sync_handler(bus, WebRtcSessionCallbacks::onBusMessage, GstCallbackRelay::userData(m_relay), GstCallbackRelay::destroyNotify);
    gst_object_unref(bus);

    m_pipeline = pipeline;
    m_webrtc = webrtc;
    m_sendVolume = sendVolume;
    m_sendValve = valve;
    m_dtmfSource = dtmfSource;
    m_dtmfMux = mux;
    m_receiveVolume = receiveVolume;

    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        fail(m_options.testMode ? QStringLiteral("the call pipeline could not start")
                                : QStringLiteral("the audio devices could not be opened"));
        return false;
    }
    return true;
}

namespace {

GstWebRTCSessionDescription *describe(const QByteArray &sdp, GstWebRTCSDPType type)
{
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.constData(), &message) != GST_SDP_OK || !message) {
        if (message) {
            gst_sdp_message_free(message);
        }
        return nullptr;
    }
    bool audio = false;
    for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
        const GstSDPMedia *media = gst_sdp_message_get_media(message, i);
        audio = audio || g_strcmp0(gst_sdp_media_get_media(media), "audio") == 0;
    }
    if (!audio) {
        gst_sdp_message_free(message);
        return nullptr;
    }
    return gst_webrtc_session_description_new(type, message);
}

} // namespace

void WebRtcMediaSession::createOffer(sip::MediaDirection direction)
{
    if (m_state == State::Closed) {
        return;
    }
    if (m_state == State::Failed || m_step != Step::None) {
        Q_EMIT failed(m_state == State::Failed ? QStringLiteral("the media session has failed")
                                               : QStringLiteral("a negotiation is already running"));
        return;
    }
    if (!ensurePipeline(111, 101)) {
        return;
    }
    m_step = Step::Offer;
    m_localDirection = direction;
    if (m_state == State::New) {
        setState(State::Negotiating);
    }
    createOfferNow();
}

void WebRtcMediaSession::createOfferNow()
{
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onDescriptionCreated,
                                                           GstCallbackRelay::userData(m_relay),
                                                           GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, promise);
}

void WebRtcMediaSession::createAnswerNow()
{
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onDescriptionCreated,
                                                           GstCallbackRelay::userData(m_relay),
                                                           GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "create-answer", nullptr, promise);
}

void WebRtcMediaSession::createAnswer(const QByteArray &remoteOfferSdp, sip::MediaDirection direction)
{
    if (m_state == State::Closed) {
        return;
    }
    if (m_state == State::Failed || m_step != Step::None) {
        Q_EMIT failed(m_state == State::Failed ? QStringLiteral("the media session has failed")
                                               : QStringLiteral("a negotiation is already running"));
        return;
    }
    const int opusPt = sdp_tools::payloadType(remoteOfferSdp, QStringLiteral("opus"), 48000);
    if (opusPt < 0) {
        qCDebug(lcMedia).noquote() << "offer without Opus:" << remoteOfferSdp;
        fail(QStringLiteral("the offer carries no Opus audio"));
        return;
    }
    // webrtcbin 1.22 cannot change a transceiver's direction once negotiated,
    // so it always sees sendrecv; hold is carried out by us (send valve,
    // receive volume) and only the SDP we exchange tells the direction.
    GstWebRTCSessionDescription *description =
        describe(sdp_tools::withDirection(remoteOfferSdp, sip::MediaDirection::SendRecv), GST_WEBRTC_SDP_TYPE_OFFER);
    if (!description) {
        fail(QStringLiteral("the offer is not valid SDP with audio"));
        return;
    }
    const int dtmfPt = sdp_tools::payloadType(remoteOfferSdp, QStringLiteral("telephone-event"), 48000);
    if (!ensurePipeline(opusPt, dtmfPt >= 0 ? dtmfPt : 101)) {
        gst_webrtc_session_description_free(description);
        return;
    }
    m_step = Step::Answer;
    m_localDirection = direction;
    m_pendingRemote = remoteOfferSdp;
    if (m_state == State::New) {
        setState(State::Negotiating);
    }
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onRemoteDescriptionSet,
                                                           GstCallbackRelay::userData(m_relay),
                                                           GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "set-remote-description", description, promise);
    gst_webrtc_session_description_free(description);
}

void WebRtcMediaSession::setRemoteAnswer(const QByteArray &remoteAnswerSdp)
{
    if (m_state == State::Closed) {
        return;
    }
    if (m_state == State::Failed || m_step != Step::None || m_lastSentLocalSdp.isEmpty() || !m_awaitingAnswer) {
        Q_EMIT failed(QStringLiteral("no offer of ours is waiting for an answer"));
        return;
    }
    GstWebRTCSessionDescription *description =
        describe(sdp_tools::withDirection(remoteAnswerSdp, sip::MediaDirection::SendRecv), GST_WEBRTC_SDP_TYPE_ANSWER);
    if (!description) {
        fail(QStringLiteral("the answer is not valid SDP with audio"));
        return;
    }
    m_awaitingAnswer = false;
    m_step = Step::RemoteAnswer;
    m_pendingRemote = remoteAnswerSdp;
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onRemoteDescriptionSet,
                                                           GstCallbackRelay::userData(m_relay),
                                                           GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "set-remote-description", description, promise);
    gst_webrtc_session_description_free(description);
}

void WebRtcMediaSession::onDescriptionText(const QByteArray &sdp, bool offer)
{
    if (m_state == State::Closed || m_state == State::Failed) {
        return;
    }
    QByteArray local = sdp;
    if (offer) {
        if (sdp_tools::payloadType(local, QStringLiteral("telephone-event"), 48000) < 0) {
            local = sdp_tools::withTelephoneEvent(local, m_dtmfPt, 48000);
        }
    } else {
        // webrtcbin leaves telephone-event out of its answer; we take the
        // offer's payload type, which our DTMF source already uses.
        const int offered = sdp_tools::payloadType(m_pendingRemote, QStringLiteral("telephone-event"), 48000);
        if (offered >= 0 && sdp_tools::payloadType(local, QStringLiteral("telephone-event"), 48000) < 0) {
            local = sdp_tools::withTelephoneEvent(local, offered, 48000);
        }
    }
    setLocal(local, offer);
}

void WebRtcMediaSession::setLocal(const QByteArray &sdp, bool offer)
{
    GstWebRTCSessionDescription *description =
        describe(sdp, offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER);
    if (!description) {
        fail(QStringLiteral("webrtcbin produced an unusable description"));
        return;
    }
    m_localSdp = sdp;
    GstPromise *promise = gst_promise_new_with_change_func(WebRtcSessionCallbacks::onLocalDescriptionSet,
                                                           GstCallbackRelay::userData(m_relay),
                                                           GstCallbackRelay::destroyNotify);
    g_signal_emit_by_name(m_webrtc, "set-local-description", description, promise);
    gst_webrtc_session_description_free(description);
}

void WebRtcMediaSession::onRemoteSet()
{
    if (m_state == State::Closed || m_state == State::Failed) {
        return;
    }
    m_remoteSdp = m_pendingRemote;
    m_remoteDirection = sdp_tools::direction(m_remoteSdp);
    if (m_step == Step::Answer) {
        createAnswerNow();
        return;
    }
    if (m_step != Step::RemoteAnswer) {
        return;
    }
    m_step = Step::None;
    const int local = sdp_tools::payloadType(m_localSdp, QStringLiteral("telephone-event"), 48000);
    const int remote = sdp_tools::payloadType(m_remoteSdp, QStringLiteral("telephone-event"), 48000);
    m_negotiatedDtmfPt = (local >= 0 && remote == local) ? local : -1;
    updateSending();
    if (m_state != State::Connected) {
        setState(State::Connecting);
        startConnectTimer();
    }
    Q_EMIT remoteDescriptionApplied();
}

void WebRtcMediaSession::onLocalSet()
{
    if (m_state == State::Closed || m_state == State::Failed) {
        return;
    }
    if (m_step == Step::Answer) {
        const int local = sdp_tools::payloadType(m_localSdp, QStringLiteral("telephone-event"), 48000);
        const int remote = sdp_tools::payloadType(m_remoteSdp, QStringLiteral("telephone-event"), 48000);
        m_negotiatedDtmfPt = (local >= 0 && remote == local) ? local : -1;
        updateSending();
    }
    GstWebRTCICEGatheringState gathering = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(m_webrtc, "ice-gathering-state", &gathering, nullptr);
    if (gathering == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) {
        finishLocalDescription();
        return;
    }
    m_waitingForGathering = true;
    m_gatheringTimer.start(m_options.gatheringTimeoutMs);
}

void WebRtcMediaSession::onGatheringStateChanged()
{
    if (!m_waitingForGathering || !m_webrtc) {
        return;
    }
    GstWebRTCICEGatheringState gathering = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(m_webrtc, "ice-gathering-state", &gathering, nullptr);
    if (gathering == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) {
        finishLocalDescription();
    }
}

void WebRtcMediaSession::finishLocalDescription()
{
    m_waitingForGathering = false;
    m_gatheringTimer.stop();
    QByteArray sdp;
    GstWebRTCSessionDescription *description = nullptr;
    g_object_get(m_webrtc, "local-description", &description, nullptr);
    if (description) {
        gchar *text = gst_sdp_message_as_text(description->sdp);
        sdp = text;
        g_free(text);
        gst_webrtc_session_description_free(description);
    }
    if (sdp.isEmpty()) {
        sdp = m_localSdp;
    }
    if (!sdp_tools::hasCandidates(sdp) && !m_localCandidates.isEmpty()) {
        sdp = sdp_tools::withCandidateLines(sdp, m_localCandidates);
    }
    sdp = sdp_tools::withCandidatesFrom(sdp, m_lastSentLocalSdp);
    sdp = sdp_tools::withDirection(sdp, m_localDirection);
    sdp = sdp_tools::withoutTrickle(sdp);
    if (!sdp_tools::hasCandidates(sdp)) {
        fail(m_config.relayOnly ? QStringLiteral("no relay candidate could be gathered (TURN server unreachable or "
                                                 "credentials refused)")
                                : QStringLiteral("no ICE candidate could be gathered"));
        return;
    }
    const bool answer = m_step == Step::Answer;
    m_step = Step::None;
    m_lastSentLocalSdp = sdp;
    if (answer) {
        if (m_state != State::Connected) {
            setState(State::Connecting);
            startConnectTimer();
        }
    } else {
        m_awaitingAnswer = true;
    }
    Q_EMIT localDescriptionReady(sdp);
}

void WebRtcMediaSession::onConnectionStateChanged()
{
    if (!m_webrtc || m_state == State::Closed || m_state == State::Failed) {
        return;
    }
    GstWebRTCPeerConnectionState connection = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(m_webrtc, "connection-state", &connection, nullptr);
    if (connection == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
        m_connectTimer.stop();
        setState(State::Connected);
    } else if (connection == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED) {
        fail(QStringLiteral("the media connection failed (ICE/DTLS)"));
    }
}

void WebRtcMediaSession::onPipelineError(const QString &reason)
{
    if (m_state == State::Closed || m_state == State::Failed) {
        return;
    }
    fail(QStringLiteral("media pipeline error: ") + reason);
}

void WebRtcMediaSession::fail(const QString &reason)
{
    if (m_state == State::Closed) {
        return;
    }
    qCWarning(lcMedia) << "media session failed:" << reason;
    m_step = Step::None;
    m_waitingForGathering = false;
    m_gatheringTimer.stop();
    m_connectTimer.stop();
    m_dtmfTimer.stop();
    m_dtmfSteps.clear();
    setState(State::Failed);
    Q_EMIT failed(reason);
}

void WebRtcMediaSession::setState(State state)
{
    if (m_state == state) {
        return;
    }
    m_state = state;
    Q_EMIT stateChanged(state);
}

void WebRtcMediaSession::updateSending()
{
    m_sendAllowed = sends(m_localDirection) && receives(m_remoteDirection);
    if (m_sendValve) {
        g_object_set(m_sendValve, "drop", m_sendAllowed ? FALSE : TRUE, nullptr);
    }
}

void WebRtcMediaSession::startConnectTimer()
{
    if (!m_connectTimer.isActive()) {
        m_connectTimer.start(m_options.connectTimeoutMs);
    }
}

void WebRtcMediaSession::setMuted(bool muted)
{
    m_muted = muted;
    if (m_sendVolume) {
        g_object_set(m_sendVolume, "mute", muted ? TRUE : FALSE, nullptr);
    }
}

void WebRtcMediaSession::setRemoteAudioEnabled(bool enabled)
{
    m_remoteAudioEnabled = enabled;
    if (m_receiveVolume) {
        g_object_set(m_receiveVolume, "mute", enabled ? FALSE : TRUE, nullptr);
    }
}

bool WebRtcMediaSession::sendDtmf(const QString &tones, int durationMs, int gapMs)
{
    if (m_state != State::Connected || m_negotiatedDtmfPt < 0 || !m_dtmfSource) {
        return false;
    }
    QList<int> events;
    for (const QChar c : tones) {
        const int event = dtmfEventOf(c);
        if (event < 0) {
            return false;
        }
        events.append(event);
    }
    if (events.isEmpty()) {
        return false;
    }
    // RFC 4733 bounds for a key press: at least 40 ms, gaps of at least 30 ms.
    durationMs = qBound(40, durationMs, 6000);
    gapMs = qBound(30, gapMs, 6000);
    for (int event : events) {
        m_dtmfSteps.enqueue({event, true, durationMs});
        m_dtmfSteps.enqueue({event, false, gapMs});
    }
    if (!m_dtmfTimer.isActive()) {
        nextDtmf();
    }
    return true;
}

void WebRtcMediaSession::nextDtmf()
{
    if (m_dtmfSteps.isEmpty() || !m_dtmfSource) {
        return;
    }
    const DtmfStep step = m_dtmfSteps.dequeue();
    GstStructure *structure = step.start
        ? gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "number", G_TYPE_INT, step.event, "volume",
                            G_TYPE_INT, 10, "start", G_TYPE_BOOLEAN, TRUE, nullptr)
        : gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "start", G_TYPE_BOOLEAN, FALSE, nullptr);
    // The event travels upstream from the mux, which locks onto the DTMF
    // source for the length of the tone, to rtpdtmfsrc.
    GstPad *muxSrc = gst_element_get_static_pad(m_dtmfMux, "src");
    gst_pad_send_event(muxSrc, gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM, structure));
    gst_object_unref(muxSrc);
    m_dtmfTimer.start(step.ms);
}

void WebRtcMediaSession::switchOutputDevice(const QString &deviceId)
{
    m_options.outputDevice = deviceId;
    moveStreams(true, deviceId);
}

void WebRtcMediaSession::switchInputDevice(const QString &deviceId)
{
    m_options.inputDevice = deviceId;
    moveStreams(false, deviceId);
}

namespace {

QCoro::Task<> moveTaggedStreams(bool output, QString tag, QString deviceId)
{
    try {
        PulseAudioSystem pulse;
        co_await pulse.moveStreams(output ? SystemAudioDevices::Kind::Output : SystemAudioDevices::Kind::Input, tag,
                                   deviceId);
    } catch (const std::exception &error) {
        qCWarning(lcMedia) << "could not move the call's audio to" << deviceId << ":" << error.what();
    }
}

} // namespace

void WebRtcMediaSession::moveStreams(bool output, const QString &deviceId)
{
    if (m_options.testMode || !m_pipeline || deviceId.isEmpty() || m_state == State::Closed) {
        return;
    }
    // Runs on its own; it needs nothing of this object once started.
    moveTaggedStreams(output, m_streamTag, deviceId);
}

void WebRtcMediaSession::close()
{
    if (m_state == State::Closed) {
        return;
    }
    teardown();
    setState(State::Closed);
}

void WebRtcMediaSession::teardown()
{
    m_gatheringTimer.stop();
    m_connectTimer.stop();
    m_dtmfTimer.stop();
    m_dtmfSteps.clear();
    m_waitingForGathering = false;
    m_step = Step::None;
    m_relay->detach();
    {
        std::lock_guard lock(m_taps->mutex);
        m_taps->pipeline = nullptr;
        m_taps->receiveEntry = nullptr;
    }
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
    m_pipeline = nullptr;
    m_webrtc = nullptr;
    m_sendVolume = nullptr;
    m_sendValve = nullptr;
    m_dtmfSource = nullptr;
    m_dtmfMux = nullptr;
    m_receiveVolume = nullptr;
}

} // namespace telvana::media
