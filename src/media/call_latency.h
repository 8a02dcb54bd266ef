#pragma once

// Delays every call's media pipeline is tuned for. Both ends of our calls
// (the application and the command-line user agent) build their pipelines in
// this library, so they share these values.

namespace telvana::media
{

// How long the receive jitter buffer holds each packet before it is played.
//
// This wait is part of the delay the far end's voice reaches our ear with, on
// every word of the call, not only the first one. A conversation stays
// natural while the one-way mouth-to-ear delay is below about 150 ms, and the
// network, the codec and the sound devices already take their share of that.
// Voice over IP practice is therefore a few tens of milliseconds of jitter
// buffer: 60 ms (three 20 ms Opus packets) rides out the jitter of a usual
// broadband, Wi-Fi or mobile path. A packet later than that counts as lost
// and the Opus decoder conceals it (the RTP bin reports the loss), which is
// a short dip rather than a gap. GStreamer's own default of 200 ms suits
// streaming, but in a call it adds about 140 ms to every turn of speech.
// GStreamer's jitter buffer does not adapt its length, so this is the fixed
// value a call gets.
inline constexpr int kVoiceJitterBufferMs = 60;

// Pacing of ICE connectivity checks (the "Ta" timer of RFC 8445; libnice's
// default is 20 ms). The first check waits one interval, and the controlling
// side nominates the pair a few intervals after its check succeeded, so the
// interval counts several times before the media can flow. A call has one
// audio component and a handful of candidate pairs: a small STUN request
// every 10 ms is far from loading any link (the RFC's floor is 5 ms).
inline constexpr int kIceCheckPacingMs = 10;

} // namespace telvana::media
