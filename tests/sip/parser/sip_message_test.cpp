/*
 * Exercises the path of a SIP message from raw bytes to fields and back. SipStreamFramer cuts a
 * byte stream into whole messages, SipMessage::parse() turns one into a start line, headers and
 * body, NameAddress and SipUri take single values further apart, and serialize() writes the
 * message out again. The framer and the parser each read Content-Length, so the last test runs
 * both over the same bytes to make sure they agree.
 */
#include "sip/sip_message.h"
#include "sip/sip_stream_framer.h"

#include <gtest/gtest.h>

using namespace telvana::sip;

namespace
{

// Builds a message from head lines and a body, with a correct Content-Length
// unless the head already carries one.
QByteArray withBody(QByteArray head, const QByteArray &body)
{
    // The head must end with the CRLF of its last header, because the CRLF added below completes
    // the empty line before the body. A head without the placeholder passes through unchanged.
    head.replace("@@LEN@@", QByteArray::number(body.size()));
    return head + "\r\n" + body;
}

const QByteArray kSdp = "v=0\r\no=mhandley 29739 7272939 IN IP4 192.0.2.3\r\ns=-\r\nc=IN IP4 192.0.2.4\r\n"
                        "t=0 0\r\nm=audio 49217 RTP/AVP 0 12\r\nm=video 3227 RTP/AVP 31\r\na=rtpmap:31 LPC\r\n";

} // namespace

// RFC 4475 3.1.1.1: a short tortuous INVITE.
TEST(SipMessageParse, TortuousInvite)
{
    // The head mixes folded lines, blanks around colons and slashes, odd letter case and the
    // compact names s, v and m, all of which have to come out as ordinary headers.
    const QByteArray head = "INVITE sip:vivekg@chair-dnrc.example.com;unknownparam SIP/2.0\r\n"
                            "TO :\r\n"
                            " sip:vivekg@chair-dnrc.example.com ;   tag    = 1918181833n\r\n"
                            "from   : \"J Rosenberg \\\\\\\"\"       <sip:jdrosen@example.com>\r\n"
                            "  ;\r\n"
                            "  tag = 98asjd8\r\n"
                            "MaX-fOrWaRdS: 0068\r\n"
                            "Call-ID: wsinv.ndaksdj@192.0.2.1\r\n"
                            "Content-Length   : @@LEN@@\r\n"
                            "cseq: 0009\r\n"
                            "  INVITE\r\n"
                            "Via  : SIP  /   2.0\r\n"
                            " /UDP\r\n"
                            "    192.0.2.2;branch=390skdjuw\r\n"
                            "s :\r\n"
                            "NewFangledHeader:   newfangled value\r\n"
                            " continued newfangled value\r\n"
                            "UnknownHeaderWithUnusualValue: ;;,,;;,;\r\n"
                            "Content-Type: application/sdp\r\n"
                            "Route:\r\n"
                            " <sip:services.example.com;lr;unknownwith=value;unknown-no-value>\r\n"
                            "v:  SIP  / 2.0  / TCP     spindle.example.com   ;\r\n"
                            "  branch  =   z9hG4bK9ikj8  ,\r\n"
                            " SIP  /    2.0   / UDP  192.168.255.111   ; branch=\r\n"
                            " z9hG4bK30239\r\n"
                            "m:\"Quoted string \\\"\\\"\" <sip:jdrosen@example.com> ; newparam =\r\n"
                            "      newvalue ;\r\n"
                            "  secondparam ; q = 0.33\r\n";
    QString error;
    const auto msg = SipMessage::parse(withBody(head, kSdp), &error);
    ASSERT_TRUE(msg) << error.toStdString();
    EXPECT_EQ(msg->method, "INVITE");
    EXPECT_EQ(msg->requestUri, "sip:vivekg@chair-dnrc.example.com;unknownparam");
    // Leading zeros vanish where a number is read, 0009 giving 9, while header() returns
    // Max-Forwards as the text 0068.
    EXPECT_EQ(msg->cseq(), 9u);
    EXPECT_EQ(msg->cseqMethod(), "INVITE");
    EXPECT_EQ(msg->header("max-forwards"), "0068");
    EXPECT_EQ(msg->callId(), "wsinv.ndaksdj@192.0.2.1");
    EXPECT_EQ(msg->toTag(), "1918181833n");
    EXPECT_EQ(msg->fromTag(), "98asjd8");
    // On the wire the quoted name ends in three backslashes and a quote before the closing quote.
    // Unescaping the pairs leaves one backslash and one quote.
    EXPECT_EQ(msg->from()->displayName, "J Rosenberg \\\"");
    // One value comes from the Via line and two from the compact v line, which is split at its
    // comma. The top one is the first in the message.
    EXPECT_EQ(msg->headerValues("Via").size(), 3);
    EXPECT_EQ(msg->topViaBranch(), "390skdjuw");
    // An empty value alone cannot tell an empty header from an absent one, so hasHeader() has to
    // confirm that the Subject, sent as s, is there.
    EXPECT_EQ(msg->header("Subject"), "");
    EXPECT_TRUE(msg->hasHeader("s"));
    EXPECT_EQ(msg->header("NewFangledHeader"), "newfangled value continued newfangled value");
    EXPECT_EQ(msg->header("UnknownHeaderWithUnusualValue"), ";;,,;;,;");
    const auto contact = NameAddress::parse(msg->header("Contact"));
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->displayName, "Quoted string \"\"");
    EXPECT_EQ(contact->params.value("newparam"), "newvalue");
    EXPECT_TRUE(contact->params.has("secondparam"));
    EXPECT_EQ(contact->params.value("q"), "0.33");
    EXPECT_EQ(msg->body, kSdp);
}

// RFC 4475 3.1.1.2: unusual but valid characters everywhere.
TEST(SipMessageParse, WideRangeOfValidCharacters)
{
    QByteArray head = "!interesting-Method0123456789_*+`.%indeed'~ sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*"
                      ":&it+has=1,weird!*pas$wo~d_too.(doesn't-it)@example.com SIP/2.0\r\n"
                      "Via: SIP/2.0/TCP host1.example.com;branch=z9hG4bK-.!%66*_+`'~\r\n"
                      "To: \"BEL:\\\x07 NUL:\\";
    // Appending a C string stops at its first NUL, so this byte has to be added on its own.
    head.append('\0');
    head += " DEL:\\\x7f\" <sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*@example.com>\r\n"
            "From: token1~` token2'+_ token3*%!.- <sip:mundane@example.com>;fromParam''~+*_!.-%="
            "\"\xd1\x80\xd0\xb0\xd0\xb1\xd0\xbe\xd1\x82\xd0\xb0\xd1\x8e\xd1\x89\xd0\xb8\xd0\xb9\";tag=_token~1'+`*%!-."
            "\r\n"
            "Call-ID: intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{\r\n"
            "CSeq: 139122385 !interesting-Method0123456789_*+`.%indeed'~\r\n"
            "Max-Forwards: 255\r\n"
            "extensionHeader-!.%*+_`'~:\xef\xbb\xbf\xe5\xa4\xa7\xe5\x81\x9c\xe9\x9b\xbb\r\n"
            "Content-Length: 0\r\n";
    QString error;
    const auto msg = SipMessage::parse(head + "\r\n", &error);
    ASSERT_TRUE(msg) << error.toStdString();
    EXPECT_EQ(msg->method, "!interesting-Method0123456789_*+`.%indeed'~");
    EXPECT_EQ(msg->fromTag(), "_token~1'+`*%!-.");
    EXPECT_EQ(msg->from()->displayName, "token1~` token2'+_ token3*%!.-");
    EXPECT_EQ(msg->callId(), "intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{");
    const auto uri = SipUri::parse(msg->requestUri);
    ASSERT_TRUE(uri);
    // The user part itself holds ?, ; and / characters, so the host must be taken from behind the
    // @ and not from the first delimiter.
    EXPECT_EQ(uri->host, "example.com");
}

// RFC 4475 3.1.1.10 and 3.1.1.3: escapes and ';' inside the user part.
TEST(SipMessageParse, EscapedAndSemicolonUserParts)
{
    for (const QByteArray uriText : { QByteArray("sip:user;par=u%40example.net@example.com"),
             QByteArray("sip:sips%3Auser%40example.com@example.net"), QByteArray("sip:null-%00-null@example.com") }) {
        const auto uri = SipUri::parse(uriText);
        ASSERT_TRUE(uri) << uriText.toStdString();
        // The second URI uses example.net and the others example.com, so either is accepted here.
        EXPECT_TRUE(uri->host == "example.com" || uri->host == "example.net");
        // The text must come back unchanged: a %40 written out as @ would blur the border between
        // user and host.
        EXPECT_EQ(uri->toString(), uriText);
    }
}

TEST(SipMessageParse, ResponsesWithOddReasonPhrases)
{
    const QByteArray rest = "Via: SIP/2.0/TCP 192.0.2.198;branch=z9hG4bK1324923\r\n"
                            "Call-ID: unreason.1234ksdfak3j2erwedfsASdf\r\nCSeq: 35 INVITE\r\n"
                            "From: sip:user@example.com;tag=11141343\r\nTo: sip:user@example.edu;tag=2229\r\n"
                            "Content-Length: 0\r\n\r\n";
    // Everything after the blank behind the status code is the phrase, so its = and * signs and
    // UTF-8 bytes are kept as they are.
    const auto a = SipMessage::parse("SIP/2.0 200 = 2**3 * 5**2 \xd0\xbd\xd0\xbe \xd1\x81\xd1\x82\xd0\xbe\r\n" + rest);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->statusCode, 200);
    EXPECT_EQ(a->reasonPhrase, "= 2**3 * 5**2 \xd0\xbd\xd0\xbe \xd1\x81\xd1\x82\xd0\xbe");
    const auto b = SipMessage::parse("SIP/2.0 100 \r\n" + rest);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->statusCode, 100);
    EXPECT_EQ(b->reasonPhrase, "");
}

// RFC 4475 3.1.2: invalid messages that must be refused (the user agent answers 400).
TEST(SipMessageParse, RefusesInvalidMessages)
{
    // Valid headers shared by the rows, without CSeq and Content-Length, so that each row can add
    // its own. A missing Content-Length is no cause for refusal in itself; the list header test
    // below parses a message without one.
    const QByteArray base = "Via: SIP/2.0/TCP 192.0.2.15;branch=z9hG4bKkdjuw\r\n"
                            "Max-Forwards: 70\r\nFrom: <sip:caller@example.net>;tag=2342\r\n"
                            "To: <sip:user@example.com>\r\nCall-ID: bad.1@192.0.2.15\r\n";
    // Each row breaks the rule it is named after. 9999 is announced for a body of 5 bytes, 300
    // exceeds the limit of 255 for Max-Forwards, and the CSeq 36893488147419103232 is 2 to the
    // power of 65, which would wrap to 0 in a 64-bit integer and must not slip through as a small
    // number. Rows that need to change or drop a header of base spell out their own.
    const struct {
        const char *name;
        QByteArray message;
    } cases[] = {
        { "content length larger than message",
            "INVITE sip:user@example.com SIP/2.0\r\n" + base
                + "CSeq: 1 INVITE\r\nContent-Length: 9999\r\n\r\nv=0\r\n" },
        { "negative content length",
            "INVITE sip:user@example.com SIP/2.0\r\n" + base + "CSeq: 1 INVITE\r\nContent-Length: -999\r\n\r\n" },
        { "overlarge CSeq",
            "INVITE sip:user@example.com SIP/2.0\r\n" + base + "CSeq: 36893488147419103232 INVITE\r\n\r\n" },
        { "overlarge Max-Forwards",
            "OPTIONS sip:user@example.com SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bKx\r\nMax-Forwards: 300\r\nFrom: "
            "<sip:a@b>;tag=1\r\nTo: <sip:c@d>\r\nCall-ID: x\r\nCSeq: 1 OPTIONS\r\n\r\n" },
        { "unterminated quoted display name",
            "INVITE sip:user@example.com SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bKx\r\nTo: \"Mr. J. User "
            "<sip:j.user@example.com>\r\nFrom: <sip:a@b>;tag=1\r\nCall-ID: x\r\nCSeq: 1 INVITE\r\n\r\n" },
        { "Request-URI in angle brackets",
            "INVITE <sip:user@example.com> SIP/2.0\r\n" + base + "CSeq: 1 INVITE\r\n\r\n" },
        { "blank inside the Request-URI",
            "INVITE sip:user@example.com; lr SIP/2.0\r\n" + base + "CSeq: 1 INVITE\r\n\r\n" },
        { "double blanks in the request line",
            "INVITE  sip:user@example.com  SIP/2.0\r\n" + base + "CSeq: 1 INVITE\r\n\r\n" },
        { "trailing blank after the version",
            "INVITE sip:user@example.com SIP/2.0 \r\n" + base + "CSeq: 1 INVITE\r\n\r\n" },
        { "unknown protocol version", "INVITE sip:user@example.com SIP/7.0\r\n" + base + "CSeq: 1 INVITE\r\n\r\n" },
        { "CSeq method mismatch", "INVITE sip:user@example.com SIP/2.0\r\n" + base + "CSeq: 1 OPTIONS\r\n\r\n" },
        { "missing Call-ID",
            "OPTIONS sip:user@example.com SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bKx\r\nFrom: "
            "<sip:a@b>;tag=1\r\nTo: <sip:c@d>\r\nCSeq: 1 OPTIONS\r\n\r\n" },
        { "two From headers",
            "INVITE sip:user@example.com SIP/2.0\r\n" + base
                + "From: <sip:other@example.net>;tag=9\r\nCSeq: 1 INVITE\r\n\r\n" },
        { "unquoted display name with comma",
            "INVITE sip:user@example.com SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bKx\r\nFrom: Bell, Alexander "
            "<sip:a.g.bell@example.com>;tag=43\r\nTo: <sip:c@d>\r\nCall-ID: x\r\nCSeq: 1 INVITE\r\n\r\n" },
        { "no end of header section",
            "OPTIONS sip:user@example.com SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bKx\r\n" },
        { "header line without colon",
            "OPTIONS sip:user@example.com SIP/2.0\r\n" + base + "CSeq: 1 OPTIONS\r\nGarbage line\r\n\r\n" },
        { "bad status code", "SIP/2.0 2000 OK\r\n" + base + "CSeq: 1 INVITE\r\n\r\n" },
    };
    for (const auto &c : cases) {
        // Declared inside the loop so that text left by an earlier row cannot satisfy the second
        // check.
        QString error;
        EXPECT_FALSE(SipMessage::parse(c.message, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(SipMessageSerialise, RoundTripKeepsEveryHeaderAndTheBody)
{
    SipMessage request = SipMessage::request("INVITE", "sip:bob@example.com");
    request.addHeader("v", "SIP/2.0/WSS abc.invalid;branch=z9hG4bK1");
    request.addHeader("From", "\"Al \\\"x\\\"\" <sip:al@example.com>;tag=a1");
    request.addHeader("To", "<sip:bob@example.com>");
    request.addHeader("i", "c1");
    request.addHeader("CSeq", "7 INVITE");
    request.addHeader("X-Uniqueid", "1700000000.42");
    request.body = kSdp;
    const QByteArray wire = request.serialize();
    // The leading CRLF ties the match to the start of a line, and the compact v and i come out
    // under their long names.
    EXPECT_TRUE(wire.contains("\r\nVia: SIP/2.0/WSS"));
    EXPECT_TRUE(wire.contains("\r\nCall-ID: c1\r\n"));
    // No Content-Length was added above; serialize() takes it from the body and writes it as the
    // last header, right before the empty line.
    EXPECT_TRUE(wire.contains("Content-Length: " + QByteArray::number(kSdp.size()) + "\r\n\r\n"));
    const auto parsed = SipMessage::parse(wire);
    ASSERT_TRUE(parsed);
    // Comparing the bytes also catches a second Content-Length, lost escapes or a changed header
    // order.
    EXPECT_EQ(parsed->serialize(), wire);
    EXPECT_EQ(parsed->from()->displayName, "Al \"x\"");
    EXPECT_EQ(parsed->header("x-uniqueid"), "1700000000.42");
}

TEST(SipMessageParse, ListHeadersAreSplitOutsideQuotesAndBrackets)
{
    const QByteArray wire = "SIP/2.0 200 OK\r\n"
                            "Via: SIP/2.0/TCP a;branch=z9hG4bK1, SIP/2.0/TCP b;branch=z9hG4bK2\r\n"
                            "From: <sip:a@b>;tag=1\r\nTo: <sip:c@d>;tag=2\r\nCall-ID: x\r\nCSeq: 1 REGISTER\r\n"
                            "Contact: \"a, b\" <sip:a@h1;x=1,2>;expires=30, <sip:a@h2>;expires=60\r\n"
                            "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n\r\n";
    const auto msg = SipMessage::parse(wire);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->headerValues("Via").size(), 2);
    // Splitting at every comma would give four pieces here; the commas in "a, b" and in x=1,2 are
    // protected by quotes and angle brackets, leaving two contacts.
    EXPECT_EQ(msg->headerValues("Contact").size(), 2);
    // Commas in a challenge separate its parameters, not values, so this header stays whole.
    EXPECT_EQ(msg->headerValues("WWW-Authenticate").size(), 1);
    EXPECT_EQ(NameAddress::parse(msg->headerValues("Contact")[0])->params.value("expires"), "30");
}

TEST(SipStreamFramer, CutsMessagesFedInPiecesAndRefusesMonsters)
{
    const QByteArray one = "OPTIONS sip:a@b SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK1\r\nFrom: <sip:a@b>;tag=1\r\n"
                           "To: <sip:a@b>\r\nCall-ID: 1\r\nCSeq: 1 OPTIONS\r\nl: 4\r\n\r\nabcd";
    const QByteArray two = "SIP/2.0 200 OK\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK1\r\nFrom: <sip:a@b>;tag=1\r\n"
                           "To: <sip:a@b>;tag=2\r\nCall-ID: 1\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    // The empty lines in front must be skipped, and the first message ends in a body with no line
    // end, so only its length of 4 shows where the second begins.
    const QByteArray stream = "\r\n\r\n" + one + two;
    // Pieces of one byte split every CRLF and header name, while 1000 exceeds the whole stream and
    // delivers both messages in one feed.
    for (int chunk : { 1, 3, 17, 1000 }) {
        SipStreamFramer framer;
        QList<QByteArray> messages;
        for (int i = 0; i < stream.size(); i += chunk) {
            ASSERT_TRUE(framer.feed(QByteArrayView(stream).sliced(i, qMin<qsizetype>(chunk, stream.size() - i))));
            messages += framer.takeMessages();
        }
        // Messages are taken after every piece, so a total of two also shows that none is handed
        // out twice.
        ASSERT_EQ(messages.size(), 2) << chunk;
        EXPECT_EQ(messages[0], one);
        EXPECT_EQ(messages[1], two);
    }
    SipStreamFramer endless;
    // Without an empty line the head never ends, so the framer has to give up once the limit is
    // passed instead of buffering on.
    EXPECT_FALSE(endless.feed(QByteArray(SipStreamFramer::maxHeadSize + 10, 'a')));
    SipStreamFramer negative;
    EXPECT_FALSE(negative.feed("OPTIONS sip:a@b SIP/2.0\r\nContent-Length: -5\r\n\r\n"));
}

TEST(SipStreamFramer, ReadsAFoldedContentLengthAsTheParserDoes)
{
    const QByteArray head = "MESSAGE sip:a@b SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK1\r\nFrom: <sip:a@b>;tag=1\r\n"
                            "To: <sip:a@b>\r\nCall-ID: 1\r\nCSeq: 1 MESSAGE\r\n";
    // In the last row the first continuation line holds only a blank, so the 5 is found on the
    // third line.
    const struct {
        const char *name;
        QByteArray lengthLines;
    } cases[] = {
        { "value on the next line", "Content-Length:\r\n 5\r\n" },
        { "value folded with a tab", "Content-Length:\r\n\t5\r\n" },
        { "compact form, folded twice", "l:\r\n \r\n  5\r\n" },
    };
    for (const auto &c : cases) {
        const QByteArray message = head + c.lengthLines + "\r\nhello";
        // A second message follows directly, so a length read as 0 would leave "hello" in front of
        // its start line and show up as a wrong cut.
        const QByteArray next
            = "OPTIONS sip:a@b SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK2\r\nFrom: <sip:a@b>;tag=1\r\n"
              "To: <sip:a@b>\r\nCall-ID: 2\r\nCSeq: 2 OPTIONS\r\nContent-Length: 0\r\n\r\n";
        SipStreamFramer framer;
        ASSERT_TRUE(framer.feed(message + next)) << c.name << ": " << framer.error().toStdString();
        const QList<QByteArray> messages = framer.takeMessages();
        ASSERT_EQ(messages.size(), 2) << c.name;
        EXPECT_EQ(messages[0], message) << c.name;
        const auto parsed = SipMessage::parse(messages[0]);
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(parsed->body, "hello") << c.name;
    }
    // A folded value that is not a number is still refused.
    SipStreamFramer bad;
    EXPECT_FALSE(bad.feed(head + "Content-Length:\r\n five\r\n\r\nhello"));
}
