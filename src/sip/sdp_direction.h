#pragma once

#include "sip/media_session.h"

#include <QByteArray>

namespace telvana::sip
{

// The direction of the first audio stream of an SDP body (sendrecv when none is
// written, as RFC 4566 says).
MediaDirection sdpAudioDirection(const QByteArrayView sdp);
// The SDP with the direction of every media section (and the session level) set.
QByteArray withSdpDirection(const QByteArray &sdp, MediaDirection direction);
// The direction our answer carries for an offer, given whether we hold the call.
MediaDirection answerDirection(MediaDirection offered, bool localHold);
QByteArray directionAttribute(MediaDirection direction); // "sendrecv", ...

} // namespace telvana::sip
