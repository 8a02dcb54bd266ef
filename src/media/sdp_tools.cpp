/*
 * Edits SDP bodies as lists of lines: a body is split, its first audio section located as an index
 * range, lines are read, replaced or inserted there, and the list is joined again. The functions
 * share no state and return new bodies, so they can be chained. Where an edit does not apply, for
 * example because there is no audio section, most of them hand back the input bytes untouched.
 */
#include "media/sdp_tools.h"

#include <QList>

namespace telvana::media::sdp_tools
{

namespace
{

// Accepts CRLF and bare LF endings. Empty lines are dropped, so the empty piece after the final
// line break does not come back as a blank line in joinLines().
QList<QByteArray> splitLines(const QByteArray &sdp)
{
    QList<QByteArray> lines;
    for (QByteArray line : sdp.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}

QByteArray joinLines(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// [begin, end) of the first audio section in `lines`; begin = -1 when none.
std::pair<qsizetype, qsizetype> audioSection(const QList<QByteArray> &lines)
{
    // The section runs up to the next "m=" line of whatever kind. For the lines v=, m=video,
    // a=mid:0, m=audio, a=sendrecv (indexes 0 to 4) the result is [3, 5).
    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith("m=")) {
            if (begin >= 0) {
                return { begin, i };
            }
            if (lines[i].startsWith("m=audio ")) {
                begin = i;
            }
        }
    }
    return { begin, lines.size() };
}

// Index of the first "m=" line, which is also the number of session-level lines; the whole body
// counts as session level when there is none.
qsizetype sessionEnd(const QList<QByteArray> &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith("m=")) {
            return i;
        }
    }
    return lines.size();
}

// Compares the whole line, so the empty result also tells callers that a line is no direction
// attribute.
std::optional<sip::MediaDirection> directionOf(const QByteArray &line)
{
    if (line == "a=sendrecv") {
        return sip::MediaDirection::SendRecv;
    }
    if (line == "a=sendonly") {
        return sip::MediaDirection::SendOnly;
    }
    if (line == "a=recvonly") {
        return sip::MediaDirection::RecvOnly;
    }
    if (line == "a=inactive") {
        return sip::MediaDirection::Inactive;
    }
    return std::nullopt;
}

QByteArray ufragOf(const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines) {
        if (line.startsWith("a=ice-ufrag:")) {
            // 12 is the length of "a=ice-ufrag:". The first fragment in the body counts, at
            // session level or in a section.
            return line.mid(12).trimmed();
        }
    }
    return {};
}

} // namespace

QByteArray directionName(sip::MediaDirection direction)
{
    switch (direction) {
    case sip::MediaDirection::SendOnly:
        return "sendonly";
    case sip::MediaDirection::RecvOnly:
        return "recvonly";
    case sip::MediaDirection::Inactive:
        return "inactive";
    case sip::MediaDirection::SendRecv:
        break;
    }
    return "sendrecv";
}

int payloadType(const QByteArray &sdp, const QString &encodingName, int clockRate)
{
    const QList<QByteArray> lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin < 0) {
        return -1;
    }
    const QByteArray wanted = (encodingName + QLatin1Char('/') + QString::number(clockRate)).toLower().toUtf8();
    for (qsizetype i = begin + 1; i < end; ++i) {
        const QByteArray &line = lines[i];
        if (!line.startsWith("a=rtpmap:")) {
            continue;
        }
        const qsizetype space = line.indexOf(' ');
        if (space < 0) {
            continue;
        }
        const QByteArray codec = line.mid(space + 1).trimmed().toLower();
        // The second test allows a channel count: "opus/48000/2" matches a search for opus at
        // 48000. Both sides are in lower case by now, so the spelling of the name does not matter.
        if (codec == wanted || codec.startsWith(wanted + '/')) {
            bool ok = false;
            // The number stands between the 9 characters of "a=rtpmap:" and the space: in
            // "a=rtpmap:111 opus/48000/2" the space is at 12, which gives 3 characters, "111". A
            // number that does not parse lets the search go on.
            const int pt = line.mid(9, space - 9).toInt(&ok);
            if (ok) {
                return pt;
            }
        }
    }
    return -1;
}

sip::MediaDirection direction(const QByteArray &sdp)
{
    const QList<QByteArray> lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin >= 0) {
        for (qsizetype i = begin + 1; i < end; ++i) {
            if (const auto found = directionOf(lines[i])) {
                return *found;
            }
        }
    }
    const qsizetype sessionLast = sessionEnd(lines);
    for (qsizetype i = 0; i < sessionLast; ++i) {
        if (const auto found = directionOf(lines[i])) {
            return *found;
        }
    }
    return sip::MediaDirection::SendRecv;
}

QByteArray withDirection(const QByteArray &sdp, sip::MediaDirection direction)
{
    QList<QByteArray> lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin < 0) {
        return sdp;
    }
    const QByteArray attribute = "a=" + directionName(direction);
    for (qsizetype i = begin + 1; i < end; ++i) {
        if (directionOf(lines[i])) {
            lines[i] = attribute;
            return joinLines(lines);
        }
    }
    // `end` is the index of the next section's "m=" line or the end of the body, so the new line
    // becomes the last one of the audio section.
    lines.insert(end, attribute);
    return joinLines(lines);
}

QByteArray withTelephoneEvent(const QByteArray &sdp, int pt, int clockRate)
{
    QList<QByteArray> lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    // A negative type, such as payloadType() gives when nothing matches, also leaves the body
    // unchanged.
    if (begin < 0 || pt < 0) {
        return sdp;
    }
    const QByteArray ptText = QByteArray::number(pt);
    for (qsizetype i = begin + 1; i < end; ++i) {
        // The space after the number keeps type 10 from matching a line for type 101.
        if (lines[i].startsWith("a=rtpmap:" + ptText + ' ')) {
            return sdp;
        }
    }
    QList<QByteArray> mLine = lines[begin].split(' ');
    // The first three fields are the media kind, the port and the protocol. Skipping them keeps a
    // port such as 9 from being taken for payload type 9.
    if (!mLine.mid(3).contains(ptText)) {
        mLine.append(ptText);
        lines[begin] = mLine.join(' ');
    }
    // Put the mapping after the section's last rtpmap/fmtp line.
    qsizetype insertAt = end;
    for (qsizetype i = begin + 1; i < end; ++i) {
        if (lines[i].startsWith("a=rtpmap:") || lines[i].startsWith("a=fmtp:") || lines[i].startsWith("a=rtcp-fb:")) {
            insertAt = i + 1;
        }
    }
    // Both lines go in at the same index, the later one pushing the earlier one down. Inserting
    // fmtp first therefore leaves rtpmap above it, as in "a=rtpmap:101 telephone-event/48000"
    // followed by "a=fmtp:101 0-15".
    lines.insert(insertAt, "a=fmtp:" + ptText + " 0-15");
    lines.insert(insertAt, "a=rtpmap:" + ptText + " telephone-event/" + QByteArray::number(clockRate));
    return joinLines(lines);
}

QByteArray withoutTrickle(const QByteArray &sdp)
{
    QList<QByteArray> lines = splitLines(sdp);
    // Goes through the whole body, because ICE options may also stand at session level.
    lines.removeIf([](const QByteArray &line) { return line == "a=ice-options:trickle"; });
    return joinLines(lines);
}

bool hasCandidates(const QByteArray &sdp)
{
    const QList<QByteArray> lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    // `begin` is tested in the condition because without an audio section the range would be [-1,
    // size), and the loop would search the whole body.
    for (qsizetype i = begin + 1; begin >= 0 && i < end; ++i) {
        if (lines[i].startsWith("a=candidate:")) {
            return true;
        }
    }
    return false;
}

QByteArray withCandidateLines(const QByteArray &sdp, const QList<QByteArray> &candidates)
{
    QList<QByteArray> lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin < 0) {
        return sdp;
    }
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        // Adding `i` keeps the candidates in the order given; inserting each at `end` would
        // reverse them.
        lines.insert(end + i, candidates[i]);
    }
    return joinLines(lines);
}

QByteArray withCandidatesFrom(const QByteArray &sdp, const QByteArray &previous)
{
    if (previous.isEmpty() || hasCandidates(sdp) || !hasCandidates(previous)) {
        return sdp;
    }
    QList<QByteArray> lines = splitLines(sdp);
    const QList<QByteArray> old = splitLines(previous);
    const auto [begin, end] = audioSection(lines);
    const auto [oldBegin, oldEnd] = audioSection(old);
    // A different user fragment means that ICE was restarted, and candidates of the earlier ICE
    // session must not be offered under the new credentials.
    if (begin < 0 || oldBegin < 0 || ufragOf(lines) != ufragOf(old)) {
        return sdp;
    }
    QList<QByteArray> candidates;
    for (qsizetype i = oldBegin + 1; i < oldEnd; ++i) {
        // The end marker is carried over with the candidates, so the far end still learns that the
        // list is complete.
        if (old[i].startsWith("a=candidate:") || old[i] == "a=end-of-candidates") {
            candidates.append(old[i]);
        }
    }
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        lines.insert(end + i, candidates[i]);
    }
    return joinLines(lines);
}

} // namespace telvana::media::sdp_tools
