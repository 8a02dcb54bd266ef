/*
 * Splits a growing byte buffer into whole SIP messages, each a head, a blank line and as many body
 * bytes as the head's Content-Length states. feed() appends to the buffer and runs extract(),
 * which moves every complete message to a list that takeMessages() hands over and empties. An
 * incomplete message stays buffered for the next feed(). Once an error is set, feed() refuses data
 * until reset(), though messages cut before the error can still be taken.
 */
#include "sip/sip_stream_framer.h"

namespace telvana::sip
{

namespace
{

// The head's lines, continuation lines (starting with a blank) joined to the
// line they continue; each line without its line end.
template <typename Visit> void forEachUnfoldedLine(QByteArrayView head, Visit visit)
{
    QByteArray folded; // only used when a line is continued
    QByteArrayView current;
    bool hasCurrent = false;
    qsizetype lineStart = 0;
    while (lineStart < head.size()) {
        qsizetype nl = head.indexOf('\n', lineStart);
        if (nl < 0)
            nl = head.size();
        QByteArrayView line = head.sliced(lineStart, nl - lineStart);
        lineStart = nl + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        // A line that starts with a blank but has no line before it is handled as a line of its
        // own.
        if (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t') && hasCurrent) {
            if (folded.isEmpty())
                folded = current.toByteArray();
            folded += ' ';
            folded += line.trimmed();
            // Appending may move the bytes of folded, so the view is taken again after each
            // continuation.
            current = folded;
            continue;
        }
        // A line is visited only once the next one proves not to continue it. The visit must come
        // before folded.clear(), since current may point into folded.
        if (hasCurrent)
            visit(current);
        folded.clear();
        current = line;
        hasCurrent = true;
    }
    if (hasCurrent)
        visit(current);
}

} // namespace

// Leaves *length untouched when no such header is found, so the caller sets the default first. The
// request line passes through harmlessly: "INVITE sip:bob@host" gives the name "INVITE sip", which
// matches neither form.
bool SipStreamFramer::readContentLength(QByteArrayView head, qsizetype *length)
{
    bool valid = true;
    forEachUnfoldedLine(head, [&](QByteArrayView line) {
        const qsizetype colon = line.indexOf(':');
        if (!valid || colon <= 0)
            return;
        const QByteArrayView name = line.first(colon).trimmed();
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0 && name.compare("l", Qt::CaseInsensitive) != 0)
            return;
        bool ok = false;
        const qulonglong value = line.sliced(colon + 1).trimmed().toULongLong(&ok);
        if (!ok || value > qulonglong(maxBodySize)) {
            valid = false;
            return;
        }
        *length = qsizetype(value);
    });
    if (!valid)
        m_error = QStringLiteral("bad Content-Length");
    return valid;
}

bool SipStreamFramer::feed(QByteArrayView data)
{
    if (!m_error.isEmpty())
        return false;
    m_buffer.append(data);
    return extract();
}

QList<QByteArray> SipStreamFramer::takeMessages()
{
    return std::exchange(m_messages, {});
}

bool SipStreamFramer::extract()
{
    for (;;) {
        // Keep-alive CRLFs between messages.
        qsizetype skip = 0;
        while (skip < m_buffer.size() && (m_buffer[skip] == '\r' || m_buffer[skip] == '\n'))
            ++skip;
        if (skip)
            m_buffer.remove(0, skip);
        if (m_buffer.isEmpty())
            return true;
        qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        qsizetype sepLen = 4;
        const qsizetype lfEnd = m_buffer.indexOf("\n\n");
        // Whichever blank line comes first ends the head, so a "\n\n" inside a body cannot
        // override an earlier "\r\n\r\n".
        if (lfEnd >= 0 && (headEnd < 0 || lfEnd < headEnd)) {
            headEnd = lfEnd;
            sepLen = 2;
        }
        if (headEnd < 0) {
            // Without this limit, a peer that never ends its head would make the buffer grow for
            // ever.
            if (m_buffer.size() > maxHeadSize) {
                m_error = QStringLiteral("header section too long");
                return false;
            }
            return true;
        }
        if (headEnd > maxHeadSize) {
            m_error = QStringLiteral("header section too long");
            return false;
        }
        // Content-Length (or its compact form "l") of this head; absent means 0.
        // Its value may be folded onto continuation lines (RFC 3261 7.3.1).
        qsizetype length = 0;
        const QByteArrayView head(m_buffer.constData(), headEnd);
        if (!readContentLength(head, &length))
            return false;
        // A head of 200 bytes, a 4-byte separator and a length of 150 need 354 bytes; with 353
        // buffered the message waits.
        const qsizetype total = headEnd + sepLen + length;
        if (m_buffer.size() < total)
            return true;
        m_messages.append(m_buffer.first(total));
        m_buffer.remove(0, total);
    }
}

} // namespace telvana::sip
