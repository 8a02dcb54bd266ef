/*
 * Turns the fields of an InviteRequest into a message, header by header in a fixed order. Building
 * changes nothing in the struct, so a caller can add credentials and build again.
 */
#include "sip/sip_invite_builder.h"

#include "sip/sip_capabilities.h"

namespace telvana::sip
{

SipMessage InviteRequest::build() const
{
    SipMessage request = SipMessage::request("INVITE", target);
    NameAddress fromWithTag = from;
    fromWithTag.params.set("tag", fromTag);
    request.addHeader("From", fromWithTag.toString());
    request.addHeader("To", to.toString());
    request.addHeader("Call-ID", callId);
    request.addHeader("CSeq", QByteArray::number(cseq) + " INVITE");
    request.addHeader("Contact", contact);
    request.addHeader("Allow", kAllowedMethods);
    request.addHeader("Supported", kCallExtensions);
    for (const QByteArray &header : extraHeaders) {
        // Splits at the first colon, so later ones stay in the value: "X-Ref: a:b" gives the name
        // "X-Ref" and the value "a:b".
        const qsizetype colon = header.indexOf(':');
        request.addHeader(header.left(colon).trimmed(), header.mid(colon + 1).trimmed());
    }
    for (const SipHeader &credential : credentials)
        request.addHeader(credential.name, credential.value);
    request.addHeader("Content-Type", "application/sdp");
    request.body = sdp;
    return request;
}

} // namespace telvana::sip
