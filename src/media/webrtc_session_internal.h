/*
 * Carries events from GStreamer's threads to the session's thread. The callbacks copy what they
 * need out of a buffer, caps or promise and post a small function through the relay, where it runs
 * on the session. Pad and probe callbacks get a ReceiveTaps as user data, the others the relay
 * itself. Helpers ahead of them convert DTMF codes and take RTP packets apart.
 */
#pragma once

// Shared by the files of WebRtcMediaSession (pipeline building, negotiation,
// DTMF): the GStreamer callbacks and their small helpers. Not for other users.

#include "media/audio_analyzer.h"
#include "media/gst_callback_relay.h"
#include "media/gst_runtime.h"
#include "media/media_log.h"
#include "media/webrtc_media_session.h"

#include <atomic>
#include <functional>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <memory>
#include <mutex>

namespace telvana::media
{

namespace
{

// Gives the event code of a key, or -1 for any other character: '5' gives 5, '#' gives 11, and 'd'
// gives 15 because letters are taken in either case.
inline int dtmfEventOf(QChar c)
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

// The reverse of dtmfEventOf(): 10 gives "*". Codes outside 0 to 15 give an empty string, which
// also keeps the index within the table.
inline QString digitOf(int event)
{
    static const char digits[] = "0123456789*#ABCD";
    if (event < 0 || event > 15) {
        return {};
    }
    return QString(QLatin1Char(digits[event]));
}

// Seen from our side: true when the direction lets us send.
inline bool sends(sip::MediaDirection d)
{
    return d == sip::MediaDirection::SendRecv || d == sip::MediaDirection::SendOnly;
}

inline bool receives(sip::MediaDirection d)
{
    return d == sip::MediaDirection::SendRecv || d == sip::MediaDirection::RecvOnly;
}

// Payload type, RTP timestamp and payload of one RTP packet, or false.
inline bool parseRtp(
    const guint8 *data, gsize size, int &pt, quint32 &timestamp, const guint8 *&payload, gsize &payloadSize)
{
    // The fixed RTP header is 12 bytes, and the version in the top two bits must be 2; a first
    // byte of 0x80 passes.
    if (size < 12 || (data[0] >> 6) != 2) {
        return false;
    }
    const int csrcCount = data[0] & 0x0f;
    const bool extension = data[0] & 0x10;
    // Each contributing source adds 4 bytes, so a count of 2 puts the offset at 20.
    gsize offset = 12 + gsize(csrcCount) * 4;
    if (extension) {
        if (size < offset + 4) {
            return false;
        }
        // The extension starts with 4 bytes, the last two being its length in 32-bit words. A
        // length of 1 moves the offset on by 8 bytes.
        const gsize words = (gsize(data[offset + 2]) << 8) | data[offset + 3];
        offset += 4 + words * 4;
    }
    // The extension length comes from the packet itself. Without this check `end - offset` below
    // is unsigned and would wrap to a huge size.
    if (size < offset) {
        return false;
    }
    gsize end = size;
    // With the padding bit set, the last byte counts the padding, itself included. A packet of 172
    // bytes with offset 12 and padding 4 leaves a payload of 156.
    if (data[0] & 0x20) {
        const guint8 padding = data[size - 1];
        if (padding > end - offset) {
            return false;
        }
        end -= padding;
    }
    // The top bit is the marker and is masked off: 0xE5 gives payload type 101.
    pt = data[1] & 0x7f;
    timestamp = (quint32(data[4]) << 24) | (quint32(data[5]) << 16) | (quint32(data[6]) << 8) | quint32(data[7]);
    // Points into the caller's data, so it is valid only as long as the buffer stays mapped.
    payload = data + offset;
    payloadSize = end - offset;
    return true;
}

// Returns null, after a warning, when the element is not available, so callers have to check the
// result.
inline GstElement *make(const char *factory, const char *name = nullptr)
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
    // Guards the pointers, the link flag, the payload type, the analyzer and the event memory
    // below. In these callbacks lastRtpMs, which is atomic, and the relay are used without it.
    std::mutex mutex;
    std::shared_ptr<GstCallbackRelay> relay;
    GstElement *pipeline = nullptr; // not owned
    GstElement *receiveEntry = nullptr; // depayloader of the audio chain, not owned
    // Set by the first audio stream linked in onPadAdded(); later ones are then left alone.
    bool audioLinked = false;
    int dtmfPt = 101;
    AudioAnalyzer analyzer;
    // When the last RTP packet arrived (monotonic ms; 0: none yet).
    std::atomic<qint64> lastRtpMs { 0 };
    // All packets of one telephone event carry the same RTP timestamp, so the last one seen tells
    // a repeat from a new key press.
    quint32 lastReceivedEventTimestamp = 0;
    // Needed because 0 is a valid timestamp and cannot mean "none yet".
    bool haveReceivedEvent = false;
    // Kept apart from the received one, since the two directions have unrelated timestamps.
    quint32 lastSentEventTimestamp = 0;
    bool haveSentEvent = false;
};

// GStreamer callbacks. They run on GStreamer's threads and only post work to
// the session's thread through the relay.
struct WebRtcSessionCallbacks {
    // The user data is a shared_ptr on the heap, made by tapsData(). Each registration owns one
    // and gives it back through tapsFree(), so the taps stay alive as long as a probe or signal
    // handler can still use them.
    static ReceiveTaps *tapsOf(gpointer data) { return static_cast<std::shared_ptr<ReceiveTaps> *>(data)->get(); }
    static gpointer tapsData(const std::shared_ptr<ReceiveTaps> &taps)
    {
        return new std::shared_ptr<ReceiveTaps>(taps);
    }
    static void tapsFree(gpointer data) { delete static_cast<std::shared_ptr<ReceiveTaps> *>(data); }
    // The same release in the form that a GClosure notify requires.
    static void tapsClosureFree(gpointer data, GClosure *) { tapsFree(data); }

    // The work runs later on another thread, so it must capture copies and not pointers into a
    // buffer or promise. The cast requires the relay's target to be a WebRtcMediaSession.
    static void post(GstCallbackRelay *relay, std::function<void(WebRtcMediaSession *)> work)
    {
        relay->post([work = std::move(work)](QObject *target) { work(static_cast<WebRtcMediaSession *>(target)); });
    }

    // Feeds audio buffers to the analyzer and lets them pass unchanged. A buffer that cannot be
    // mapped is skipped without stopping the stream.
    static GstPadProbeReturn onLevelProbe(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        ReceiveTaps *taps = tapsOf(data);
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstMapInfo map;
        if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            return GST_PAD_PROBE_OK;
        }
        // Results are gathered under the lock and posted after it is released, so the mutex is
        // held only for the analysis.
        std::vector<AudioLevel> levels;
        {
            std::lock_guard lock(taps->mutex);
            // The samples are 16 bits wide, hence half the byte count: 960 bytes are 480 samples.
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
        // A telephone-event payload has 4 bytes; a shorter one is not read.
        if (parseRtp(map.data, map.size, pt, timestamp, payload, payloadSize) && payloadSize >= 4) {
            std::lock_guard lock(taps->mutex);
            if (pt == taps->dtmfPt) {
                quint32 &last = sent ? taps->lastSentEventTimestamp : taps->lastReceivedEventTimestamp;
                bool &have = sent ? taps->haveSentEvent : taps->haveReceivedEvent;
                // If key 5 arrives in several packets with timestamp 16000, the first returns 5
                // and the others -1. The same key pressed again has a new timestamp and is
                // reported again.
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

    static int receivedEventOf(ReceiveTaps *taps, GstBuffer *buffer) { return newTelephoneEvent(taps, buffer, false); }

    static void reportReceived(ReceiveTaps *taps, int event)
    {
        // Drops the -1 of repeats and other packets, and event codes above 15, which are not keys.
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
        // Taken for each arrival, whatever its payload type, with the microsecond clock reduced to
        // milliseconds.
        taps->lastRtpMs.store(g_get_monotonic_time() / 1000);
        // The probe is installed for single buffers and for lists, and the info has to be read
        // with the accessor that fits.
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
        // Only pads that take in received RTP are wanted, such as recv_rtp_sink_0; the bin adds
        // others too.
        const bool rtpIn = g_str_has_prefix(name, "recv_rtp_sink_");
        g_free(name);
        if (rtpIn) {
            // The probe gets its own share of the taps, because it can outlive the signal
            // connection that passed them in.
            gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                onReceivedRtpProbe, tapsData(*static_cast<std::shared_ptr<ReceiveTaps> *>(data)), tapsFree);
        }
    }

    static GstPadProbeReturn onSentEventProbe(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        ReceiveTaps *taps = tapsOf(data);
        // Uses the sent side's event memory, so a key is reported once, when its first packet
        // passes.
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
        // webrtcbin also announces its sink pads here; only source pads carry remote media.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
            return;
        }
        // The current caps are null until the pad has been negotiated; the query then gives the
        // caps it can offer.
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
        // Covers the shared fields only. Both branches release it before linking, because a probe
        // that runs during the link may need the same mutex, which cannot be locked twice by one
        // thread.
        std::unique_lock lock(taps->mutex);
        if (!taps->pipeline) {
            return;
        }
        GstElement *pipeline = taps->pipeline;
        if (encoding == QLatin1String("TELEPHONE-EVENT") || (pt >= 0 && pt == taps->dtmfPt)) {
            lock.unlock();
            GstElement *sink = gst_element_factory_make("fakesink", nullptr);
            // With sync off, packets are dropped at once instead of at their clock time; with
            // async off, the sink does not hold up the pipeline's state change while it waits for
            // data. The sink is there because pushing into an unlinked pad returns an error
            // upstream.
            g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
            gst_bin_add(GST_BIN(pipeline), sink);
            GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
            gst_pad_link(pad, sinkPad);
            gst_object_unref(sinkPad);
            // A new element starts in the NULL state and has to be brought up to that of the
            // running pipeline.
            gst_element_sync_state_with_parent(sink);
            return;
        }
        if (taps->audioLinked || !taps->receiveEntry) {
            return;
        }
        // Claimed while the lock is held, so that a second audio pad arriving on another thread
        // cannot take the same entry.
        taps->audioLinked = true;
        GstPad *entry = gst_element_get_static_pad(taps->receiveEntry, "sink");
        lock.unlock();
        const GstPadLinkReturn linked = gst_pad_link(pad, entry);
        gst_object_unref(entry);
        // Signals must be emitted on the session's thread, so the link result is carried there, a
        // failure to the log.
        post(taps->relay.get(), [linked, encoding, pt](WebRtcMediaSession *session) {
            if (linked == GST_PAD_LINK_OK) {
                Q_EMIT session->remoteStreamAdded();
            } else {
                qCWarning(lcMedia) << "could not link the remote stream" << encoding << pt << linked;
            }
        });
    }

    // Runs on the thread that posted the message. Errors are copied and forwarded to
    // onPipelineError(); other kinds are discarded, so nothing collects on the bus.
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
        // webrtcbin gives the candidate without the "a=" that an SDP line needs.
        // finishLocalDescription() can insert these lines as they are.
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
        // The reply belongs to the promise, so the text and error are copied into Qt types before
        // the promise is released.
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
            // Returns a copy of the description, which is why it is freed separately from the
            // reply.
            gst_structure_get(
                reply, offer ? "offer" : "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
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
            // An empty text counts as a failure too, so onDescriptionText() does not receive one
            // from here.
            if (!error.isEmpty() || sdp.isEmpty()) {
                session->fail(QStringLiteral("creating the ")
                    + (offer ? QStringLiteral("offer") : QStringLiteral("answer")) + QStringLiteral(" failed: ")
                    + error);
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
        // Success brings no details, so only an "error" field marks a refusal.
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
            // After a local description the session waits for candidates; after a remote one it
            // creates an answer or closes the exchange.
            if (local) {
                session->onLocalSet();
            } else {
                session->onRemoteSet();
            }
        });
    }
    // A promise callback has no argument for the side, so each side has its own entry point.
    static void onLocalDescriptionSet(GstPromise *promise, gpointer data) { onDescriptionSet(promise, data, true); }
    static void onRemoteDescriptionSet(GstPromise *promise, gpointer data) { onDescriptionSet(promise, data, false); }
};

} // namespace telvana::media
