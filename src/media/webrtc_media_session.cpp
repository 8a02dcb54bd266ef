// The session's pipeline (built, checked link by link, torn down), its state and
// devices. Negotiation and DTMF have files of their own.

#include "media/call_latency.h"
#include "media/ice_configuration.h"
#include "media/pulse_audio_system.h"
#include "media/webrtc_session_internal.h"

#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <atomic>

namespace telvana::media
{

namespace
{

// Counts pipelines that exist, not sessions. It is atomic because the last reference to a pipeline
// may be dropped on one of GStreamer's own threads.
std::atomic<int> g_livePipelines { 0 };

// Weak-reference callback: GObject calls it once as the pipeline is being disposed of, so the
// count falls when the object really goes and not when a session lets go of it.
void pipelineFinalized(gpointer, GObject *)
{
    --g_livePipelines;
}

} // namespace

// Can stay above zero after close() for as long as anything else still holds a reference to the
// pipeline.
int WebRtcMediaSession::livePipelineCount()
{
    return g_livePipelines.load();
}

// Asks upstream of the depayloader, so the figure covers what lies between the network and the
// depayloader, not the decoder or the sound output.
int WebRtcMediaSession::receiveLatencyMs() const
{
    GstElement *entry = nullptr;
    {
        std::lock_guard lock(m_taps->mutex);
        if (m_taps->audioLinked && m_taps->receiveEntry) {
            // The extra reference keeps the depayloader alive once the lock is released, even if
            // teardown() runs meanwhile. The query then goes out without the mutex, which the
            // streaming threads need as well.
            entry = GST_ELEMENT(gst_object_ref(m_taps->receiveEntry));
        }
    }
    if (!entry) {
        return -1;
    }
    int ms = -1;
    GstPad *pad = gst_element_get_static_pad(entry, "sink");
    GstQuery *query = gst_query_new_latency();
    // The query goes to the pad linked to the depayloader's input. If there is none, or it cannot
    // answer, the result stays at -1.
    if (pad && gst_pad_peer_query(pad, query)) {
        gboolean live = FALSE;
        GstClockTime least = 0;
        GstClockTime most = 0;
        gst_query_parse_latency(query, &live, &least, &most);
        // GStreamer counts in nanoseconds: a least latency of 40,000,000 becomes 40 ms. Fractions
        // of a millisecond are cut off.
        ms = int(least / GST_MSECOND);
    }
    gst_query_unref(query);
    if (pad) {
        gst_object_unref(pad);
    }
    gst_object_unref(entry);
    return ms;
}

// Builds no pipeline yet: it sets up the relay, the shared taps and the timers. The elements come
// with the first ensurePipeline().
WebRtcMediaSession::WebRtcMediaSession(
    const sip::PeerConnectionConfig &config, const MediaSessionOptions &options, QObject *parent)
    : sip::MediaSession(parent)
    , m_config(config)
    , m_options(options)
    , m_relay(std::make_shared<GstCallbackRelay>(this))
    , m_taps(std::make_shared<ReceiveTaps>())
{
    // Must come before any other GStreamer call of this session.
    gst_runtime::ensureInitialized();
    m_taps->relay = m_relay;
    // A fresh tag for each session, so that moving streams by tag picks this call's streams and
    // leaves those of a second session alone.
    m_streamTag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_gatheringTimer.setSingleShot(true);
    m_connectTimer.setSingleShot(true);
    m_dtmfTimer.setSingleShot(true);
    // The bound on gathering does not end the call: the description goes out with the candidates
    // found so far. The flag guards against a time-out that comes when nobody waits for gathering
    // any more.
    connect(&m_gatheringTimer, &QTimer::timeout, this, [this] {
        if (m_waitingForGathering) {
            qCInfo(lcMedia) << "ICE gathering not complete after" << m_options.gatheringTimeoutMs
                            << "ms; sending what we have";
            finishLocalDescription();
        }
    });
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        // A session that has connected, failed or closed in the meantime ignores the time-out.
        if (m_state == State::Connecting || m_state == State::Negotiating) {
            fail(QStringLiteral("media connection timed out"));
        }
    });
    connect(&m_dtmfTimer, &QTimer::timeout, this, &WebRtcMediaSession::nextDtmf);
    // Looks four times per time-out, within 100 ms and 5 s: 8000 ms gives a look every 2000 ms,
    // 200 ms gives 100 and not 50. A loss is therefore noticed up to one interval after the
    // time-out has passed.
    m_mediaWatch.setInterval(std::clamp(m_options.mediaLossTimeoutMs / 4, 100, 5000));
    connect(&m_mediaWatch, &QTimer::timeout, this, &WebRtcMediaSession::checkMediaFlow);
}

// Silence counts as a loss only when both negotiated directions let the far end's audio through
// and we do not hold the call ourselves.
bool WebRtcMediaSession::expectsRemoteMedia() const
{
    return m_state == State::Connected && !m_holding && sends(m_remoteDirection) && receives(m_localDirection);
}

// Runs on each tick of m_mediaWatch, which setState() starts on connecting and stops on failure or
// close.
void WebRtcMediaSession::checkMediaFlow()
{
    if (m_options.mediaLossTimeoutMs <= 0 || !expectsRemoteMedia()) {
        // While no media is due, the starting point moves along with the clock. When media is due
        // again the far end gets the full time-out, not what was left of an old one.
        m_mediaExpectedSinceMs = g_get_monotonic_time() / 1000;
        return;
    }
    const qint64 now = g_get_monotonic_time() / 1000;
    // The later of the last packet and the moment media became due. With a packet at 10,000 ms and
    // a resume at 60,000 ms, a time-out of 20,000 ms ends at 80,000 ms, not at 30,000.
    const qint64 last = std::max(m_taps->lastRtpMs.load(), m_mediaExpectedSinceMs);
    if (now - last < m_options.mediaLossTimeoutMs) {
        return;
    }
    qCWarning(lcMedia) << "no media from the far end for" << (now - last) << "ms: the call is lost";
    // Stopped before the signal, so one loss is reported once, and a listener that closes the
    // session finds nothing left to do here.
    m_mediaWatch.stop();
    Q_EMIT mediaLost();
}

// Releases the pipeline without a stateChanged signal. After close() this is a second teardown(),
// which finds the pointers null and does no harm.
WebRtcMediaSession::~WebRtcMediaSession()
{
    teardown();
}

// The elements of one call's pipeline, while it is being built.
struct WebRtcMediaSession::PipelineParts {
    // The bare pointers carry no ownership: after makeElements() the bin owns the elements and the
    // builder owns the pipeline.
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    GstElement *source = nullptr;
    GstElement *convert = nullptr;
    GstElement *resample = nullptr;
    GstElement *rawCaps = nullptr;
    GstElement *sendVolume = nullptr;
    GstElement *valve = nullptr;
    GstElement *encoder = nullptr;
    GstElement *payloader = nullptr;
    GstElement *dtmfSource = nullptr;
    GstElement *mux = nullptr;
    GstElement *sendCaps = nullptr;
    GstElement *depay = nullptr;
    GstElement *decoder = nullptr;
    GstElement *convert2 = nullptr;
    GstElement *resample2 = nullptr;
    GstElement *playCaps = nullptr;
    GstElement *receiveVolume = nullptr;
    GstElement *sink = nullptr;
};

namespace
{

// Links a source pad to a sink pad (taking both references); the reason when it fails.
bool linkPads(GstPad *source, GstPad *sink, const char *what, QString *error)
{
    // A pad that could not be had counts as a refused link, so callers can pass the results of pad
    // requests unchecked and still get a reason.
    const GstPadLinkReturn result = (source && sink) ? gst_pad_link(source, sink) : GST_PAD_LINK_REFUSED;
    if (source)
        gst_object_unref(source);
    if (sink)
        gst_object_unref(sink);
    if (GST_PAD_LINK_FAILED(result)) {
        *error = QStringLiteral("%1 (%2)").arg(QLatin1String(what), QLatin1String(gst_pad_link_get_name(result)));
        return false;
    }
    return true;
}

} // namespace

// Builds and starts the pipeline once per session. Later calls return at once and ignore their
// payload types, so those of the first call stand for the pipeline's whole life.
bool WebRtcMediaSession::ensurePipeline(int opusPt, int dtmfPt)
{
    if (m_pipeline) {
        return true;
    }
    // Stored before the linking steps, which read the payload types from the members and not from
    // the arguments.
    m_opusPt = opusPt;
    m_dtmfPt = dtmfPt;
    PipelineParts parts;
    if (!makeElements(parts)) {
        fail(QStringLiteral("a GStreamer element for calls is missing"));
        return false;
    }
    // Raised together with the weak reference that lowers it again, so a pipeline dropped because
    // of a failed link is counted down too.
    ++g_livePipelines;
    g_object_weak_ref(G_OBJECT(parts.pipeline), pipelineFinalized, nullptr);

    configureDevices(parts);
    configureIce(parts.webrtc);
    g_object_set(parts.webrtc, "latency", guint(kVoiceJitterBufferMs), nullptr);
    QString error;
    // The order matters up to the codec preferences: linking to webrtcbin requests its sink pad,
    // and that request creates the transceiver they are set on.
    if (!linkSendChain(parts, &error) || !linkReceiveChain(parts, &error) || !linkToWebrtc(parts, &error)) {
        // Half a pipeline is no call: drop it whole (the bin owns its elements).
        gst_object_unref(parts.pipeline);
        fail(QStringLiteral("the call pipeline could not be linked: ") + error);
        return false;
    }
    setCodecPreferences(parts.webrtc);
    // Connected before the pipeline starts, so that no early state change, candidate or error
    // message is missed.
    connectPipelineSignals(parts);

    // Only m_pipeline is an owned reference; the other members borrow elements that live as long
    // as the bin. They are set before the start, so a pipeline that fails to start is still
    // released by teardown().
    m_pipeline = parts.pipeline;
    m_webrtc = parts.webrtc;
    m_sendVolume = parts.sendVolume;
    m_sendValve = parts.valve;
    m_dtmfSource = parts.dtmfSource;
    m_dtmfMux = parts.mux;
    m_receiveVolume = parts.receiveVolume;

    qCDebug(lcMedia) << "pipeline built in" << m_stepClock.elapsed() << "ms";
    // Only FAILURE is an error. A live source makes the change return NO_PREROLL, and ASYNC means
    // that it is still under way.
    if (gst_element_set_state(parts.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        fail(m_options.testMode ? QStringLiteral("the call pipeline could not start")
                                : QStringLiteral("the audio devices could not be opened"));
        return false;
    }
    qCDebug(lcMedia) << "pipeline started after" << m_stepClock.elapsed() << "ms";
    return true;
}

// All or nothing: either every element is in the pipeline, or all are released and the parts are
// null again.
bool WebRtcMediaSession::makeElements(PipelineParts &p)
{
    p.pipeline = gst_pipeline_new("telvana-call");
    // The call runs on the system clock. Left to choose, the pipeline takes
    // the capture device's clock, which only moves as the sound server hands
    // out audio: a source that delivers late and in bursts then stalls the
    // whole call's timing (the telephone events' pacing among it).
    if (p.pipeline) {
        GstClock *system = gst_system_clock_obtain();
        gst_pipeline_use_clock(GST_PIPELINE(p.pipeline), system);
        // The pipeline keeps its own reference to the clock, so ours can go.
        gst_object_unref(system);
    }
    p.webrtc = make("webrtcbin", "webrtc");
    p.source = m_options.testMode ? make("audiotestsrc") : make("pulsesrc");
    p.convert = make("audioconvert");
    p.resample = make("audioresample");
    p.rawCaps = make("capsfilter");
    p.sendVolume = make("volume");
    p.valve = make("valve");
    p.encoder = make("opusenc");
    p.payloader = make("rtpopuspay");
    p.dtmfSource = make("rtpdtmfsrc");
    p.mux = make("rtpdtmfmux");
    p.sendCaps = make("capssetter");
    p.depay = make("rtpopusdepay");
    p.decoder = make("opusdec");
    p.convert2 = make("audioconvert");
    p.resample2 = make("audioresample");
    p.playCaps = make("capsfilter");
    p.receiveVolume = make("volume");
    p.sink = m_options.testMode ? make("fakesink") : make("pulsesink");

    GstElement *all[] = { p.webrtc, p.source, p.convert, p.resample, p.rawCaps, p.sendVolume, p.valve, p.encoder,
        p.payloader, p.dtmfSource, p.mux, p.sendCaps, p.depay, p.decoder, p.convert2, p.resample2, p.playCaps,
        p.receiveVolume, p.sink };
    bool complete = p.pipeline != nullptr;
    for (GstElement *element : all) {
        complete = complete && element;
    }
    if (!complete) {
        for (GstElement *element : all) {
            if (element) {
                // A new element has only a floating reference. Sinking it first turns that into a
                // real one, which the unref then drops, so the element is freed.
                gst_object_unref(gst_object_ref_sink(element));
            }
        }
        if (p.pipeline) {
            gst_object_unref(gst_object_ref_sink(p.pipeline));
        }
        // Leaves the caller no pointers to freed elements.
        p = PipelineParts {};
        return false;
    }
    for (GstElement *element : all) {
        // The bin takes over the floating reference; from here on, releasing the pipeline releases
        // the elements.
        gst_bin_add(GST_BIN(p.pipeline), element);
    }
    return true;
}

void WebRtcMediaSession::configureDevices(const PipelineParts &p)
{
    if (m_options.testMode) {
        // A live source delivers at the pace of the clock, as a microphone would. At 48,000
        // samples a second, a buffer of 960 samples lasts 20 ms.
        g_object_set(p.source, "is-live", TRUE, "freq", m_options.toneFrequency, "volume", 0.5, "samplesperbuffer", 960,
            nullptr);
        gst_util_set_object_arg(G_OBJECT(p.source), "wave", "sine");
        // With "async" off, the start does not wait for a first buffer at the sink. None can come
        // before the far end's audio flows, so the pipeline would otherwise remain in its state
        // change.
        g_object_set(p.sink, "sync", FALSE, "async", FALSE, nullptr);
        GstPad *sinkPad = gst_element_get_static_pad(p.sink, "sink");
        gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, WebRtcSessionCallbacks::onLevelProbe,
            WebRtcSessionCallbacks::tapsData(m_taps), WebRtcSessionCallbacks::tapsFree);
        gst_object_unref(sinkPad);
        return;
    }
    // With no device named, the property stays unset and the sound server picks its default.
    if (!m_options.inputDevice.isEmpty()) {
        g_object_set(p.source, "device", m_options.inputDevice.toUtf8().constData(), nullptr);
    }
    g_object_set(p.source, "client-name", "Telvana", nullptr);
    if (!m_options.outputDevice.isEmpty()) {
        g_object_set(p.sink, "device", m_options.outputDevice.toUtf8().constData(), nullptr);
    }
    // Not async for the same reason as the test sink: playback has nothing to play until the call
    // is connected.
    g_object_set(p.sink, "client-name", "Telvana", "async", FALSE, nullptr);
    GstStructure *properties = gst_structure_new("props", "telvana.stream", G_TYPE_STRING,
        m_streamTag.toUtf8().constData(), "media.role", G_TYPE_STRING, "phone", nullptr);
    // Each element takes its own copy of the structure, so one structure serves both and is freed
    // here. The tag in it is what moveStreams() looks for later.
    g_object_set(p.source, "stream-properties", properties, nullptr);
    g_object_set(p.sink, "stream-properties", properties, nullptr);
    gst_structure_free(properties);
}

bool WebRtcMediaSession::linkSendChain(const PipelineParts &p, QString *error)
{
    GstCaps *mono = gst_caps_from_string("audio/x-raw,rate=48000,channels=1");
    g_object_set(p.rawCaps, "caps", mono, nullptr);
    gst_caps_unref(mono);
    // setMuted() may have been called before there was a pipeline; the remembered value takes
    // effect here.
    g_object_set(p.sendVolume, "mute", m_muted ? TRUE : FALSE, nullptr);
    g_object_set(p.payloader, "pt", guint(m_opusPt), nullptr);
    // Digits share one RTP stream with Opus, so their timestamps must run at the same 48,000 Hz.
    g_object_set(p.dtmfSource, "pt", guint(m_dtmfPt), "clock-rate", guint(48000), nullptr);
    if (!gst_element_link_many(
            p.source, p.convert, p.resample, p.rawCaps, p.sendVolume, p.valve, p.encoder, p.payloader, nullptr)) {
        *error = QStringLiteral("capture to Opus payloader");
        return false;
    }
    // Opus on the mux's main input, telephone events on its priority input.
    return linkPads(gst_element_get_static_pad(p.payloader, "src"), gst_element_request_pad_simple(p.mux, "sink_%u"),
               "Opus payloader to DTMF mux", error)
        && linkPads(gst_element_get_static_pad(p.dtmfSource, "src"),
            gst_element_request_pad_simple(p.mux, "priority_sink_%u"), "DTMF source to DTMF mux", error);
}

bool WebRtcMediaSession::linkReceiveChain(const PipelineParts &p, QString *error)
{
    // webrtcbin's pad-added links the remote stream to the depayloader later.
    GstCaps *s16 = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=1");
    g_object_set(p.playCaps, "caps", s16, nullptr);
    gst_caps_unref(s16);
    // Packet loss concealment: the decoder fills the gap of a lost packet instead of leaving a
    // hole.
    g_object_set(p.decoder, "plc", TRUE, nullptr);
    g_object_set(p.receiveVolume, "mute", m_remoteAudioEnabled ? FALSE : TRUE, nullptr);
    if (!gst_element_link_many(
            p.depay, p.decoder, p.convert2, p.resample2, p.playCaps, p.receiveVolume, p.sink, nullptr)) {
        *error = QStringLiteral("Opus depayloader to playback");
        return false;
    }
    return true;
}

void WebRtcMediaSession::configureIce(GstElement *webrtc)
{
    // All media shares one transport, so there is one set of ICE candidates and one DTLS
    // handshake.
    gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
    const QString stun = ice_configuration::stunServerUri(m_config);
    if (!stun.isEmpty()) {
        g_object_set(webrtc, "stun-server", stun.toUtf8().constData(), nullptr);
    }
    for (const QString &turn : ice_configuration::turnServerUris(m_config)) {
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtc, "add-turn-server", turn.toUtf8().constData(), &added);
        // A refused server costs only that server; the call goes on with the remaining ones.
        if (!added) {
            qCWarning(lcMedia) << "TURN server refused by the ICE agent";
        }
    }
    // Restricts the agent to relayed candidates, so without a working TURN server such a call
    // cannot connect.
    if (m_config.relayOnly) {
        gst_util_set_object_arg(G_OBJECT(webrtc), "ice-transport-policy", "relay");
    }
    // No UPnP port mapping on the router: STUN and TURN find our outside
    // addresses, and waiting for a router that does not answer held every
    // offer and answer for the mapping's time-out.
    GObject *ice = nullptr;
    // Reading an object property yields a reference of our own, hence the unrefs for both the
    // wrapper and the agent inside it.
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        GObject *agent = nullptr;
        // Which properties exist depends on the installed libraries, so each is looked up before
        // use. Without it the call runs on the agent's defaults.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
            g_object_get(ice, "agent", &agent, nullptr);
        }
        if (agent && g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp")) {
            g_object_set(agent, "upnp", FALSE, nullptr);
        } else {
            qCDebug(lcMedia) << "the ICE agent has no UPnP switch";
        }
        keepWaitingForNomination(agent);
        // Checks paced closer than libnice's default: see kIceCheckPacingMs.
        if (agent && g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "stun-pacing-timer")) {
            g_object_set(agent, "stun-pacing-timer", guint(kIceCheckPacingMs), nullptr);
        }
        if (agent) {
            g_object_unref(agent);
        }
        g_object_unref(ice);
    }
    const QStringList local = gst_runtime::localAddressesFor(m_options.localAddresses);
    // Failing here is only logged, and the pipeline is still built.
    if (!gst_runtime::addLocalAddresses(webrtc, local)) {
        qCWarning(lcMedia) << "could not add local ICE addresses" << local;
    }
}

void WebRtcMediaSession::keepWaitingForNomination(GObject *agent) const
{
    // Once its checks are done, the ICE agent waits a while (5 s by default)
    // for the far end to nominate a pair, then declares the media failed. An
    // answer of ours starts those checks as soon as it is set locally, but it
    // leaves for the far end (which alone nominates) only when gathering is
    // complete or its bound is up: with a slow or unresolvable STUN server the
    // agent gave up before the far end had even seen the answer. The far end
    // gets the usual wait from the moment the answer leaves at the latest;
    // the connect bound still ends a call whose media never connects.
    constexpr guint kFarEndNominationMs = 5000;
    // The type is checked as well as the name, because g_object_set() reads its variable arguments
    // by the property's type and a guint must match it.
    GParamSpec *idle = agent ? g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "idle-timeout") : nullptr;
    if (!idle || idle->value_type != G_TYPE_UINT) {
        qCDebug(lcMedia) << "the ICE agent has no idle time-out to set";
        return;
    }
    // A gathering bound of 2000 ms gives 2000 + 5000 = 7000 ms. A negative bound counts as 0 and
    // leaves the plain 5000.
    g_object_set(
        agent, "idle-timeout", guint(std::max(0, m_options.gatheringTimeoutMs)) + kFarEndNominationMs, nullptr);
}

bool WebRtcMediaSession::linkToWebrtc(const PipelineParts &p, QString *error)
{
    // The mux switches its caps to telephone-event while a digit is sent;
    // webrtcbin must always see Opus, or an offer built meanwhile loses it.
    const QByteArray opusCaps = QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,payload=%1,"
                                               "clock-rate=48000,encoding-params=(string)2")
                                    .arg(m_opusPt)
                                    .toUtf8();
    GstCaps *forced = gst_caps_from_string(opusCaps.constData());
    // "join" off applies these caps without first matching the incoming type; "replace" off keeps
    // incoming fields not named here. Only the caps change, so the digit packets keep their own
    // payload type.
    g_object_set(p.sendCaps, "caps", forced, "join", FALSE, "replace", FALSE, nullptr);
    gst_caps_unref(forced);
    if (!gst_element_link(p.mux, p.sendCaps)) {
        *error = QStringLiteral("DTMF mux to caps setter");
        return false;
    }
    GstPad *muxSrc = gst_element_get_static_pad(p.sendCaps, "src");
    // Placed behind the mux, where both Opus and telephone-event packets pass on their way out.
    gst_pad_add_probe(muxSrc, GST_PAD_PROBE_TYPE_BUFFER, WebRtcSessionCallbacks::onSentEventProbe,
        WebRtcSessionCallbacks::tapsData(m_taps), WebRtcSessionCallbacks::tapsFree);
    // linkPads() also drops the reference to muxSrc, so it must not be used or released after
    // this.
    return linkPads(muxSrc, gst_element_request_pad_simple(p.webrtc, "sink_%u"), "send chain to webrtcbin", error);
}

void WebRtcMediaSession::setCodecPreferences(GstElement *webrtc)
{
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    // Index 0 is the transceiver created by the sink pad request in linkToWebrtc(). The signal
    // hands over a reference, which is released at the end.
    g_signal_emit_by_name(webrtc, "get-transceiver", 0, &transceiver);
    if (!transceiver) {
        qCWarning(lcMedia) << "webrtcbin has no transceiver for the audio: codec preferences not set";
        return;
    }
    // Names telephone events next to Opus, since the caps forced on the send chain describe Opus
    // alone. Opus stands first as the preferred codec.
    const QByteArray codecs = QStringLiteral(
        "application/x-rtp,media=audio,encoding-name=OPUS,payload=%1,clock-rate=48000,encoding-params=(string)2;"
        "application/x-rtp,media=audio,encoding-name=TELEPHONE-EVENT,payload=%2,clock-rate=48000")
                                  .arg(m_opusPt)
                                  .arg(m_dtmfPt)
                                  .toUtf8();
    GstCaps *preferences = gst_caps_from_string(codecs.constData());
    g_object_set(transceiver, "codec-preferences", preferences, nullptr);
    gst_caps_unref(preferences);
    gst_object_unref(transceiver);
}

void WebRtcMediaSession::connectPipelineSignals(const PipelineParts &p)
{
    {
        // Filled in before the handlers are connected, and under the mutex because GStreamer's
        // threads read these fields.
        std::lock_guard lock(m_taps->mutex);
        m_taps->pipeline = p.pipeline;
        m_taps->receiveEntry = p.depay;
        m_taps->dtmfPt = m_dtmfPt;
    }

    // Signals from webrtcbin's own threads: carried to this thread.
    auto relayed = [this](GstElement *element, const char *signal, GCallback callback) {
        g_signal_connect_data(element, signal, callback, GstCallbackRelay::userData(m_relay),
            GstCallbackRelay::closureNotify, GConnectFlags(0));
    };
    relayed(p.webrtc, "notify::ice-gathering-state", G_CALLBACK(WebRtcSessionCallbacks::onGatheringState));
    relayed(p.webrtc, "notify::connection-state", G_CALLBACK(WebRtcSessionCallbacks::onConnectionState));
    relayed(p.webrtc, "on-ice-candidate", G_CALLBACK(WebRtcSessionCallbacks::onIceCandidate));
    if (GstElement *rtpbin = gst_bin_get_by_name(GST_BIN(p.webrtc), "rtpbin")) {
        g_signal_connect_data(rtpbin, "pad-added", G_CALLBACK(WebRtcSessionCallbacks::onRtpBinPadAdded),
            WebRtcSessionCallbacks::tapsData(m_taps), WebRtcSessionCallbacks::tapsClosureFree, GConnectFlags(0));
        gst_object_unref(rtpbin);
    } else {
        qCWarning(lcMedia) << "webrtcbin has no rtpbin: received DTMF will not be reported";
    }
    // The pad handlers get the shared taps as their data and not the relay, so they can work on
    // the thread that adds the pad without touching the session.
    g_signal_connect_data(p.webrtc, "pad-added", G_CALLBACK(WebRtcSessionCallbacks::onPadAdded),
        WebRtcSessionCallbacks::tapsData(m_taps), WebRtcSessionCallbacks::tapsClosureFree, GConnectFlags(0));

    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(p.pipeline));
    // A sync handler runs on whichever thread posts the message, so it too gets the relay to reach
    // this thread.
    gst_bus_set_sync_handler(bus, WebRtcSessionCallbacks::onBusMessage, GstCallbackRelay::userData(m_relay),
        GstCallbackRelay::destroyNotify);
    gst_object_unref(bus);
}

// Reads the property afresh, since the notification was carried over from another thread and the
// state may have moved on. A call that arrives after teardown() finds m_webrtc null and returns.
void WebRtcMediaSession::onConnectionStateChanged()
{
    if (!m_webrtc || m_state == State::Closed || m_state == State::Failed) {
        return;
    }
    GstWebRTCPeerConnectionState connection = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(m_webrtc, "connection-state", &connection, nullptr);
    if (connection == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
        qCDebug(lcMedia) << "media connected after" << m_stepClock.elapsed() << "ms";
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

// Stops the negotiation and the timers but keeps the pipeline; it is released by close() or the
// destructor.
void WebRtcMediaSession::fail(const QString &reason)
{
    if (m_state == State::Closed) {
        return;
    }
    qCWarning(lcMedia) << "media session failed:" << reason;
    m_step = Step::None;
    // Drops an offer or answer that was waiting its turn, so it cannot start on a failed session.
    m_afterRemoteAnswer = {};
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
    if (state == State::Connected) {
        // Without a fresh starting point the first look could measure from a time long before the
        // call and report a loss at once.
        m_mediaExpectedSinceMs = g_get_monotonic_time() / 1000;
        m_mediaWatch.start();
    } else if (state == State::Closed || state == State::Failed) {
        m_mediaWatch.stop();
    }
    // Emitted last, so listeners see the new state and a watch already started or stopped.
    Q_EMIT stateChanged(state);
}

// A new direction can make media due again, so the loss watch starts counting afresh.
void WebRtcMediaSession::updateSending()
{
    m_mediaExpectedSinceMs = g_get_monotonic_time() / 1000;
    m_sendAllowed = sends(m_localDirection) && receives(m_remoteDirection);
    if (m_sendValve) {
        // The valve sits before the encoder: closed, it stops Opus packets altogether, whereas
        // mute sends silence. Digits join behind it at the mux and are not held back by it.
        g_object_set(m_sendValve, "drop", m_sendAllowed ? FALSE : TRUE, nullptr);
    }
}

void WebRtcMediaSession::startConnectTimer()
{
    // A running timer is left alone, so the bound counts from the first step and later steps
    // cannot extend it.
    if (!m_connectTimer.isActive()) {
        m_connectTimer.start(m_options.connectTimeoutMs);
    }
}

void WebRtcMediaSession::setMuted(bool muted)
{
    m_muted = muted;
    applyVolumes();
}

void WebRtcMediaSession::setRemoteAudioEnabled(bool enabled)
{
    m_remoteAudioEnabled = enabled;
    applyVolumes();
}

// Works out both volumes from the flags each time, so the end of a hold brings back the user's own
// mute: with m_muted set, the microphone stays silent. Before there is a pipeline only the flags
// are kept.
void WebRtcMediaSession::applyVolumes()
{
    // A change of hold starts the far end's media anew.
    m_mediaExpectedSinceMs = g_get_monotonic_time() / 1000;
    if (m_sendVolume) {
        g_object_set(m_sendVolume, "mute", (m_muted || m_holding) ? TRUE : FALSE, nullptr);
    }
    if (m_receiveVolume) {
        g_object_set(m_receiveVolume, "mute", (!m_remoteAudioEnabled || m_holding) ? TRUE : FALSE, nullptr);
    }
}

void WebRtcMediaSession::switchOutputDevice(const QString &deviceId)
{
    // Remembered even when nothing can be moved now, because configureDevices() reads it for a
    // pipeline built later.
    m_options.outputDevice = deviceId;
    moveStreams(true, deviceId);
}

void WebRtcMediaSession::switchInputDevice(const QString &deviceId)
{
    m_options.inputDevice = deviceId;
    moveStreams(false, deviceId);
}

namespace
{

// Takes its strings by value: the coroutine outlives the caller's arguments, and references would
// dangle after the first suspension.
QCoro::Task<> moveTaggedStreams(bool output, QString tag, QString deviceId)
{
    try {
        PulseAudioSystem pulse;
        co_await pulse.moveStreams(
            output ? SystemAudioDevices::Kind::Output : SystemAudioDevices::Kind::Input, tag, deviceId);
    } catch (const std::exception &error) {
        qCWarning(lcMedia) << "could not move the call's audio to" << deviceId << ":" << error.what();
    }
}

} // namespace

void WebRtcMediaSession::moveStreams(bool output, const QString &deviceId)
{
    // An empty id names no device to move to, and in test mode there are no sound server streams.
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
    // The pipeline is gone before Closed is announced, so a listener may at once open the devices
    // again or delete its use of them.
    teardown();
    setState(State::Closed);
}

// Safe to repeat, and usable from any state. Timers and pending steps go first, then the ways in
// from GStreamer's threads, and the pipeline last.
void WebRtcMediaSession::teardown()
{
    m_mediaWatch.stop();
    m_gatheringTimer.stop();
    m_connectTimer.stop();
    m_dtmfTimer.stop();
    m_dtmfSteps.clear();
    m_waitingForGathering = false;
    m_step = Step::None;
    m_afterRemoteAnswer = {};
    // From here on, what GStreamer's threads still report no longer reaches this object.
    m_relay->detach();
    {
        // Cleared before the pipeline stops, so a late pad handler finds no pipeline to link into.
        // The lock ends before the state change, which waits for the streaming threads: one of
        // them waiting for this mutex would block both sides.
        std::lock_guard lock(m_taps->mutex);
        m_taps->pipeline = nullptr;
        m_taps->receiveEntry = nullptr;
    }
    if (m_pipeline) {
        // GStreamer requires the NULL state before the last reference goes; it also stops the
        // streaming threads and closes the devices.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
    m_pipeline = nullptr;
    // These were borrowed from the bin and may be gone with it. Null is what the other methods
    // test for.
    m_webrtc = nullptr;
    m_sendVolume = nullptr;
    m_sendValve = nullptr;
    m_dtmfSource = nullptr;
    m_dtmfMux = nullptr;
    m_receiveVolume = nullptr;
}

} // namespace telvana::media
