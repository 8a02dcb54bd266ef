#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace telvana::sip
{

// Cuts SIP messages out of a byte stream (TCP) by their Content-Length
// (RFC 3261 18.3). Feed it bytes; take the complete messages.
class SipStreamFramer
{
public:
    static constexpr qsizetype maxHeadSize = 64 * 1024;
    static constexpr qsizetype maxBodySize = 1024 * 1024;

    // Appends data. Returns false when the stream can no longer be framed
    // (a head without end or an oversized message); the connection must close.
    bool feed(QByteArrayView data);
    // Complete messages gathered so far (raw bytes, one per message).
    QList<QByteArray> takeMessages();
    QString error() const { return m_error; }
    void reset()
    {
        m_buffer.clear();
        m_messages.clear();
        m_error.clear();
    }

private:
    bool extract();
    bool readContentLength(QByteArrayView head, qsizetype *length);

    QByteArray m_buffer;
    QList<QByteArray> m_messages;
    QString m_error;
};

} // namespace telvana::sip
