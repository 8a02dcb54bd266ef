#pragma once

#include "sip/media_session.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace telvana::media::sdp_tools
{

// Small text operations on whole SDP bodies, for what webrtcbin does not do
// itself. All of them look at the first audio media section only (our calls
// carry exactly one) and keep every other line as it is; lines are written
// back with CRLF endings.

// The payload type that maps `encodingName`/`clockRate` in the audio section
// ("telephone-event", 48000), or -1.
int payloadType(const QByteArray &sdp, const QString &encodingName, int clockRate);

// The direction attribute of the audio section (session level as fallback,
// sendrecv when none is given).
sip::MediaDirection direction(const QByteArray &sdp);

// The body with the audio section's direction attribute replaced (or added).
QByteArray withDirection(const QByteArray &sdp, sip::MediaDirection direction);

// The body with `payloadType` listed in the audio section and mapped as
// telephone-event/`clockRate` with the events 0-15; unchanged when the
// section already maps that payload type.
QByteArray withTelephoneEvent(const QByteArray &sdp, int payloadType, int clockRate);

// When `sdp`'s audio section carries no candidate but `previous` (an earlier
// local description with the same ICE user fragment) does, the body with
// those candidate lines added: a re-offer then still tells the far end where
// we are.
QByteArray withCandidatesFrom(const QByteArray &sdp, const QByteArray &previous);

// The body with the candidate lines ("a=candidate:...") added to its audio
// section.
QByteArray withCandidateLines(const QByteArray &sdp, const QList<QByteArray> &candidates);

// The body without "a=ice-options:trickle": SIP carries whole descriptions,
// so the far end must not wait for trickled candidates.
QByteArray withoutTrickle(const QByteArray &sdp);

// True when the body's audio section has at least one candidate line.
bool hasCandidates(const QByteArray &sdp);

// The SDP text of a direction ("sendrecv", ...).
QByteArray directionName(sip::MediaDirection direction);

} // namespace telvana::media::sdp_tools
