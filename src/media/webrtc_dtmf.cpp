// RFC 4733 telephone events out: the digits' steps through rtpdtmfsrc.

#include "media/webrtc_session_internal.h"

namespace telvana::media
{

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
        m_dtmfSteps.enqueue({ event, true, durationMs });
        m_dtmfSteps.enqueue({ event, false, gapMs });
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
        ? gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "number", G_TYPE_INT, step.event, "volume", G_TYPE_INT,
            10, "start", G_TYPE_BOOLEAN, TRUE, nullptr)
        : gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "start", G_TYPE_BOOLEAN, FALSE, nullptr);
    // The event goes straight to rtpdtmfsrc, so a tone starts at the clock's
    // present time (or where the previous tone ended). Sent through the mux it
    // would start where the last Opus packet ended: with a microphone whose
    // audio comes late that lies seconds in the past, the tone's packets then
    // leave in one burst and the mux drops the microphone's packets for as
    // long as the capture lags. The mux still gives the tone's packets
    // priority over the Opus ones of the same time.
    GstPad *dtmfSrc = gst_element_get_static_pad(m_dtmfSource, "src");
    gst_pad_send_event(dtmfSrc, gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM, structure));
    gst_object_unref(dtmfSrc);
    m_dtmfTimer.start(step.ms);
}

} // namespace telvana::media
