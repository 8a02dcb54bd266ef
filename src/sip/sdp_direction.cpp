/*
 * Reads and rewrites the direction attributes of an SDP body as plain text lines, and works out
 * the direction of an answer. What sdpAudioDirection() finds in an offer is the input of
 * answerDirection(), while withSdpDirection() puts one direction on every media section. The
 * functions keep no state.
 */
#include "sip/sdp_direction.h"

#include <QList>

namespace telvana::sip
{

QByteArray directionAttribute(MediaDirection direction)
{
    switch (direction) {
    case MediaDirection::SendRecv:
        return "sendrecv";
    case MediaDirection::SendOnly:
        return "sendonly";
    case MediaDirection::RecvOnly:
        return "recvonly";
    case MediaDirection::Inactive:
        return "inactive";
    }
    // Reached only by a value outside the enumerators; with no default label a compiler can warn
    // when one is added.
    return "sendrecv";
}

MediaDirection sdpAudioDirection(const QByteArrayView sdp)
{
    std::optional<MediaDirection> session;
    std::optional<MediaDirection> audio;
    bool inAudio = false;
    bool inMedia = false;
    for (QByteArray line : sdp.toByteArray().split('\n')) {
        line = line.trimmed();
        if (line.startsWith("m=")) {
            // The section after the first audio one ends the search, so a second m=audio line is
            // not read.
            if (inAudio)
                break;
            inMedia = true;
            inAudio = line.startsWith("m=audio");
            continue;
        }
        std::optional<MediaDirection> d;
        if (line == "a=sendrecv")
            d = MediaDirection::SendRecv;
        else if (line == "a=sendonly")
            d = MediaDirection::SendOnly;
        else if (line == "a=recvonly")
            d = MediaDirection::RecvOnly;
        else if (line == "a=inactive")
            d = MediaDirection::Inactive;
        if (!d)
            continue;
        if (!inMedia)
            session = d;
        else if (inAudio)
            audio = d;
    }
    // The audio section's own attribute overrides the session-level one.
    if (audio)
        return *audio;
    return session.value_or(MediaDirection::SendRecv);
}

QByteArray withSdpDirection(const QByteArray &sdp, MediaDirection direction)
{
    const QByteArray attr = "a=" + directionAttribute(direction);
    QList<QByteArray> out;
    bool sawMedia = false;
    bool sectionHasDirection = false;
    const QList<QByteArray> lines = sdp.split('\n');
    // Gives the section just ended a direction line if it had none; before the first m= line there
    // is no section to complete.
    auto closeSection = [&] {
        if (sawMedia && !sectionHasDirection)
            out.append(attr + '\r');
    };
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith("m=")) {
            closeSection();
            sawMedia = true;
            sectionHasDirection = false;
            out.append(line + '\r');
            continue;
        }
        if (line == "a=sendrecv" || line == "a=sendonly" || line == "a=recvonly" || line == "a=inactive") {
            if (sawMedia) {
                out.append(attr + '\r');
                sectionHasDirection = true;
            }
            continue; // session-level direction dropped: every section has its own
        }
        out.append(line + '\r');
    }
    // No m= line follows the last section, so it is closed here.
    closeSection();
    return out.join('\n') + "\r\n";
}

// The offer is written from the far end's side, so sending and receiving swap: without a local
// hold, an offered SendOnly gives RecvOnly.
MediaDirection answerDirection(MediaDirection offered, bool localHold)
{
    bool remoteSends = offered == MediaDirection::SendRecv || offered == MediaDirection::SendOnly;
    bool remoteReceives = offered == MediaDirection::SendRecv || offered == MediaDirection::RecvOnly;
    const bool weSend = remoteReceives && !localHold;
    const bool weReceive = remoteSends;
    if (weSend && weReceive)
        return MediaDirection::SendRecv;
    if (weSend)
        return MediaDirection::SendOnly;
    if (weReceive)
        return MediaDirection::RecvOnly;
    return MediaDirection::Inactive;
}

} // namespace telvana::sip
