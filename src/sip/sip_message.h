#pragma once

#include "sip/sip_uri.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace telvana::sip
{

struct SipHeader {
    QByteArray name; // canonical form for known headers (compact forms expanded)
    QByteArray value; // one value: comma lists of list headers are split
};

// One SIP request or response (RFC 3261 section 7).
class SipMessage
{
public:
    // Parses one whole message. `framed` tells whether the transport framed it
    // (WebSocket: the body is the rest of the frame when Content-Length is absent);
    // on a stream the caller cut it by Content-Length already. On failure returns
    // nothing and sets `error`; never reads outside `data`.
    static std::optional<SipMessage> parse(QByteArrayView data, QString *error = nullptr);
    QByteArray serialize() const;

    static SipMessage request(const QByteArray &method, const QByteArray &uri);
    static SipMessage response(int code, const QByteArray &reason);

    bool isRequest() const { return !method.isEmpty(); }
    bool isResponse() const { return method.isEmpty(); }

    // First value of a header; empty when absent. Names are case-insensitive and
    // compact forms are accepted.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    QList<QByteArray> headerValues(QByteArrayView name) const;
    // Raw text of the first occurrence as received (list values rejoined).
    void addHeader(QByteArrayView name, const QByteArray &value);
    void setHeader(QByteArrayView name, const QByteArray &value); // replaces all
    void removeHeader(QByteArrayView name);
    void prependHeader(QByteArrayView name, const QByteArray &value);

    // Shortcuts.
    QByteArray callId() const { return header("Call-ID"); }
    quint32 cseq() const;
    QByteArray cseqMethod() const;
    std::optional<NameAddress> from() const { return NameAddress::parse(header("From")); }
    std::optional<NameAddress> to() const { return NameAddress::parse(header("To")); }
    QByteArray fromTag() const;
    QByteArray toTag() const;
    QByteArray topViaBranch() const;

    QByteArray method; // requests
    QByteArray requestUri; // requests
    int statusCode = 0; // responses
    QByteArray reasonPhrase; // responses
    QList<SipHeader> headers;
    QByteArray body;
};

// The canonical name of a header: compact forms expanded, known names in their
// usual case, others as given.
QByteArray canonicalHeaderName(QByteArrayView name);

// The usual reason phrase of a status code.
QByteArray reasonPhraseFor(int code);

} // namespace telvana::sip
