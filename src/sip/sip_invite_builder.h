#pragma once

#include "sip/sip_message.h"
#include "sip/sip_uri.h"

#include <QByteArray>
#include <QList>

namespace telvana::sip
{

// The one place an initial INVITE of ours is put together.
struct InviteRequest {
    QByteArray target; // Request-URI
    NameAddress from; // without the tag
    QByteArray fromTag;
    NameAddress to;
    QByteArray callId;
    quint32 cseq = 1;
    QByteArray contact; // the whole Contact value ("<sip:...>")
    QList<QByteArray> extraHeaders; // "Name: value", checked by the caller
    QList<SipHeader> credentials; // Authorization / Proxy-Authorization
    QByteArray sdp;

    SipMessage build() const;
};

} // namespace telvana::sip
