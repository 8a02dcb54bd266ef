#include "sip/sip_stream_framer.h"

namespace telvana::sip {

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
        if (lfEnd >= 0 && (headEnd < 0 || lfEnd < headEnd)) {
            headEnd = lfEnd;
            sepLen = 2;
        }
        if (headEnd < 0) {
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
        qsizetype length = 0;
        const QByteArrayView head(m_buffer.constData(), headEnd);
        qsizetype lineStart = 0;
        while (lineStart < head.size()) {
            qsizetype nl = head.indexOf('\n', lineStart);
            if (nl < 0)
                nl = head.size();
            QByteArrayView line = head.sliced(lineStart, nl - lineStart).trimmed();
            lineStart = nl + 1;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArrayView name = line.first(colon).trimmed();
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 || name.compare("l", Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const qulonglong value = line.sliced(colon + 1).trimmed().toULongLong(&ok);
                if (!ok || value > qulonglong(maxBodySize)) {
                    m_error = QStringLiteral("bad Content-Length");
                    return false;
                }
                length = qsizetype(value);
            }
        }
        const qsizetype total = headEnd + sepLen + length;
        if (m_buffer.size() < total)
            return true;
        m_messages.append(m_buffer.first(total));
        m_buffer.remove(0, total);
    }
}

} // namespace telvana::sip
