// libFuzzer target over the SIP message parser and everything that reads
// outside text: framing, name-addresses, URIs, digest challenges, SDP direction.

#include "sip/digest_auth.h"
#include "sip/sdp_direction.h"
#include "sip/sip_message.h"
#include "sip/sip_stream_framer.h"

#include <cstdint>
#include <cstdlib>

using namespace telvana::sip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that ASan sees any read past the input.
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    if (auto message = SipMessage::parse(input, &error)) {
        const QByteArray wire = message->serialize();
        // What we write must be readable again.
        if (!SipMessage::parse(wire)) {
            fprintf(stderr, "re-parse failed: %s\n", wire.constData());
            abort();
        }
        for (const SipHeader &h : message->headers) {
            NameAddress::parse(h.value);
            DigestChallenge::parse(h.value);
        }
        message->topViaBranch();
        message->fromTag();
        message->toTag();
        sdpAudioDirection(message->body);
        withSdpDirection(message->body, MediaDirection::SendOnly);
    }
    SipStreamFramer framer;
    const qsizetype half = input.size() / 2;
    framer.feed(QByteArrayView(input).first(half));
    framer.feed(QByteArrayView(input).sliced(half));
    for (const QByteArray &m : framer.takeMessages())
        SipMessage::parse(m);
    SipUri::parse(input);
    NameAddress::parse(input);
    if (auto c = DigestChallenge::parse(input))
        DigestAuth::authorization(*c, { "u", "p" }, "REGISTER", "sip:x", 1, "c");
    return 0;
}
