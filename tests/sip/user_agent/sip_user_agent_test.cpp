// The user agent against a scripted transport: what it answers to bad input
// from the server and what its API refuses.

#include "sip/refer_subscriber.h"
#include "sip/registration_timing.h"
#include "sip/sip_call.h"
#include "sip/sip_user_agent.h"
#include "sip/static_media_session.h"

#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace telvana::sip;

namespace
{

// Takes the place of the network. open() reports the connection before it returns, and inject()
// hands a message to the user agent through a signal. Tests can therefore look at sent straight
// after inject(), and wait just where the agent finishes its work later, such as building an
// offer.
class FakeTransport : public SipTransport
{
public:
    using SipTransport::SipTransport;
    void open() override
    {
        Q_EMIT connecting();
        // The flag changes before the signal goes out, here and in close() and drop(), so a
        // handler that asks isConnected() gets the new state.
        m_connected = true;
        Q_EMIT connected();
    }
    void close() override
    {
        m_connected = false;
        // true marks an end wanted on this side. drop() sends false and a reason of its own, and
        // after that the user agent connects again by itself.
        Q_EMIT disconnected(true, closeByLocalReason);
    }
    bool isConnected() const override { return m_connected; }
    // Accepts every message, even after close(), and keeps it whole as one entry. The list is in
    // sending order, so last() is the newest message and sent[0] the oldest.
    bool send(const QByteArray &message) override
    {
        sent.append(message);
        return true;
    }
    QByteArray viaTransport() const override { return "WSS"; }
    QByteArray viaSentBy() const override { return "fake.invalid"; }
    QByteArray contactTransport() const override { return "ws"; }
    QByteArray localHostPort() const override { return "fake.invalid"; }
    void inject(const QByteArray &message) { Q_EMIT messageReceived(message); }
    void drop()
    {
        m_connected = false;
        Q_EMIT disconnected(false, QStringLiteral("connection reset"));
    }

    QList<QByteArray> sent;

private:
    bool m_connected = false;
};

// One user agent with its transport, media factory and listener, set up but not started: a test
// changes settings first and then calls start(). Reports and log lines are kept in the order they
// came, so a test reads the newest with last() and proves silence by an unchanged size.
struct Harness : SipUaListener {
    Harness()
    {
        // The agent calls the factory and supplies the parent, so the transport belongs to that
        // side and this pointer just borrows it. It is null until then, which is why tests start
        // the agent before they inject.
        ua.setTransportFactory([this](const UaSettings &, QObject *parent) {
            transport = new FakeTransport(parent);
            return transport;
        });
        ua.addListener(this);
        // No context object is given, so the connection lasts as long as the user agent. That
        // works because ua is the last member and is destroyed before logs.
        QObject::connect(&ua, &SipUserAgent::logLine, [this](const QString &line) { logs.append(line); });
        settings.transport = TransportKind::WebSocket;
        settings.webSocketUrl = QStringLiteral("wss://sip.example:5071");
        settings.uri = QStringLiteral("sip:alice@sip.example:5071");
        // The registrar answers built in the expiry tests list this same URI as our binding, so a
        // change here has to be carried over to them.
        settings.contactUri = settings.uri + QStringLiteral(";transport=ws");
        settings.password = QStringLiteral("pw");
        // Without a REGISTER, sent is empty after start() and the message counts below begin at
        // zero. The registration tests switch it on themselves.
        settings.registerEnabled = false;
    }
    void callStateChanged(const SipCallPtr &call, const CallState &state) override { calls.append({ call, state }); }
    void registrationStateChanged(const RegistrationState &state) override { registrations.append(state); }
    void transportStateChanged(const TransportState &state) override { transports.append(state); }

    StaticMediaSessionFactory media;
    FakeTransport *transport = nullptr;
    UaSettings settings;
    QStringList logs;
    QList<QPair<SipCallPtr, CallState>> calls;
    QList<RegistrationState> registrations;
    QList<TransportState> transports;
    // Last: a started user agent reports its calls ended when it goes, and the
    // records above must still be there for that.
    SipUserAgent ua { &media };
};

// A call from Bob with an offer for one audio stream. To carries no tag, which makes it a new call
// and not a request inside one. Other tests cut the text at Content-Type: to drop the offer, and
// inviteFrom() swaps the branch, tag and Call-ID by exact text. If one of these is edited here
// alone, the replacements find nothing and the messages silently stay the same.
const QByteArray kInvite = "INVITE sip:alice@sip.example:5071;transport=ws SIP/2.0\r\n"
                           "Via: SIP/2.0/WSS 10.0.0.1:5071;branch=z9hG4bKabc\r\n"
                           "Max-Forwards: 69\r\nFrom: \"Bob\" <sip:bob@sip.example>;tag=b1\r\n"
                           "To: <sip:alice@sip.example>\r\nCall-ID: call-1\r\nCSeq: 5 INVITE\r\n"
                           "Contact: <sip:bob@10.0.0.1:5071;transport=ws>\r\nX-Uniqueid: 1700.1\r\n"
                           "Content-Type: application/sdp\r\nContent-Length: 66\r\n\r\n"
                           "v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 RTP/AVP 0\r\na=sendrecv\r\n";

} // namespace

TEST(SipUserAgent, AnswersMalformedRequestsWith400AndDropsUnreadableMessages)
{
    Harness h;
    h.ua.start(h.settings);
    ASSERT_TRUE(h.transport && h.transport->isConnected());
    // A request whose CSeq method disagrees: the dialog headers are readable, so 400.
    h.transport->inject("OPTIONS sip:alice@sip.example SIP/2.0\r\nVia: SIP/2.0/WSS h;branch=z9hG4bK1\r\n"
                        "From: <sip:b@h>;tag=1\r\nTo: <sip:alice@sip.example>\r\nCall-ID: m1\r\nCSeq: 1 INFO\r\n\r\n");
    ASSERT_EQ(h.transport->sent.size(), 1);
    const auto reply = SipMessage::parse(h.transport->sent.last());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->statusCode, 400);
    EXPECT_EQ(reply->callId(), "m1");
    EXPECT_EQ(reply->topViaBranch(), "z9hG4bK1");
    // Garbage and broken responses get no answer, only a log line.
    h.transport->inject("\x01\x02garbage\r\n\r\n");
    // A status code has three digits, so this line cannot be read. It has the form of a response,
    // and SIP does not answer responses, whatever is wrong with them.
    h.transport->inject("SIP/2.0 999999 Nope\r\nVia: x\r\n\r\n");
    EXPECT_EQ(h.transport->sent.size(), 1);
    EXPECT_EQ(h.logs.filter(QStringLiteral("malformed message dropped")).size(), 2);
    // Keep-alive blank lines are not messages.
    h.transport->inject("\r\n\r\n");
    EXPECT_EQ(h.transport->sent.size(), 1);
}

TEST(SipUserAgent, AnswersOptionsAndUnknownDialogs)
{
    Harness h;
    h.ua.start(h.settings);
    h.transport->inject(
        "OPTIONS sip:alice@sip.example SIP/2.0\r\nVia: SIP/2.0/WSS h;branch=z9hG4bK2\r\n"
        "From: <sip:b@h>;tag=1\r\nTo: <sip:alice@sip.example>\r\nCall-ID: o1\r\nCSeq: 1 OPTIONS\r\n\r\n");
    // The tag in To claims an existing dialog, but no call has this Call-ID. The answer is 481 and
    // not silence, which would leave the far end repeating its BYE.
    h.transport->inject(
        "BYE sip:alice@sip.example SIP/2.0\r\nVia: SIP/2.0/WSS h;branch=z9hG4bK3\r\n"
        "From: <sip:b@h>;tag=1\r\nTo: <sip:alice@sip.example>;tag=zz\r\nCall-ID: nope\r\nCSeq: 2 BYE\r\n\r\n");
    ASSERT_EQ(h.transport->sent.size(), 2);
    const auto options = SipMessage::parse(h.transport->sent[0]);
    EXPECT_EQ(options->statusCode, 200);
    EXPECT_TRUE(options->headerValues("Allow").contains("REFER"));
    EXPECT_EQ(SipMessage::parse(h.transport->sent[1])->statusCode, 481);
}

TEST(SipUserAgent, IncomingCallRingsAndARetransmittedInviteIsAbsorbed)
{
    Harness h;
    h.ua.start(h.settings);
    h.transport->inject(kInvite);
    ASSERT_EQ(h.calls.size(), 2);
    const SipCallPtr call = h.calls[0].first;
    EXPECT_EQ(h.calls[0].second.state, CallStateKind::CALL_INITIATION);
    EXPECT_EQ(h.calls[1].second.state, CallStateKind::PROGRESS);
    EXPECT_EQ(call->headerValue(QStringLiteral("x-uniqueid")), QStringLiteral("1700.1"));
    EXPECT_EQ(call->remoteUser(), QStringLiteral("bob"));
    EXPECT_EQ(call->remoteDisplayName(), QStringLiteral("Bob"));
    const int sentBefore = h.transport->sent.size(); // 100 and 180
    EXPECT_EQ(sentBefore, 2);
    // The same branch makes this the same transaction. A caller that missed our answer repeats its
    // INVITE, so the agent repeats its newest answer and adds neither a call nor a report.
    h.transport->inject(kInvite);
    EXPECT_EQ(h.calls.size(), 2); // no second call
    EXPECT_EQ(h.transport->sent.size(), sentBefore + 1); // the last answer again
    // Rejecting while ringing.
    call->terminate(486);
    const auto busy = SipMessage::parse(h.transport->sent.last());
    EXPECT_EQ(busy->statusCode, 486);
    EXPECT_FALSE(busy->toTag().isEmpty());
    EXPECT_EQ(h.calls.last().second.state, CallStateKind::FAILED);
    EXPECT_EQ(h.calls.last().second.originator, Originator::local);
    // The final answer has gone out, so answering now is an error the caller gets to see and not a
    // request that is quietly ignored.
    EXPECT_THROW(call->answer(CallOptions {}), SipError);
}

TEST(SipUserAgent, RefusesSettingsAndValuesThatCouldInjectLines)
{
    {
        // The name goes into a header, where CR LF would end the line and turn the rest into a
        // header of its own. start() throws before it takes effect, so the agent still counts as
        // not started.
        Harness h;
        h.settings.displayName = QStringLiteral("Alice\r\nX-Evil: 1");
        EXPECT_THROW(h.ua.start(h.settings), SipError);
        EXPECT_FALSE(h.ua.isStarted());
    }
    {
        Harness h;
        // A semicolon in the value would begin a second URI parameter, so it is refused although
        // it is no control character.
        h.settings.registerExtraContactUriParams = { { QStringLiteral("transport"), QStringLiteral("ws;evil=1") } };
        EXPECT_THROW(h.ua.start(h.settings), SipError);
    }
    Harness h;
    h.ua.start(h.settings);
    EXPECT_THROW(h.ua.start(h.settings), SipError);
    CallOptions options = h.ua.defaultCallOptions();
    // Four ways for a header to be bad: a line break in the value, another control character, no
    // colon after the name, and a space in the name.
    for (const QString &header : { QStringLiteral("X-spy-unique: 1\r\nBye: now"), QStringLiteral("X-a: \x01"),
             QStringLiteral("No colon"), QStringLiteral("Bad name: x") }) {
        options.extraHeaders = { header };
        EXPECT_THROW(h.ua.call(QStringLiteral("100"), true, options), SipError) << header.toStdString();
    }
    // The target ends up in the request line, where a space or a line break would split it. An
    // empty target and a URI in angle brackets are refused as well.
    for (const QString &target :
        { QString(), QStringLiteral("1\r\n00"), QStringLiteral("a b"), QStringLiteral("<sip:x@y>") })
        EXPECT_THROW(h.ua.call(target, true, h.ua.defaultCallOptions()), SipError) << target.toStdString();
    // The refusals come before anything is sent or reported, so a bad value leaves no half-made
    // call behind.
    EXPECT_TRUE(h.transport->sent.isEmpty());
    EXPECT_TRUE(h.calls.isEmpty());
}

TEST(SipUserAgent, ConnectionLossIsRecoveredAfterTheRecoveryInterval)
{
    Harness h;
    // Equal bounds pin the delay before reconnecting, so the 3000 ms wait below does not depend on
    // how the interval grows.
    h.settings.connectionRecoveryMinInterval = 1;
    h.settings.connectionRecoveryMaxInterval = 1;
    h.ua.start(h.settings);
    h.transport->drop();
    ASSERT_EQ(h.transports.last().state, TransportStateKind::DISCONNECTED);
    EXPECT_EQ(h.transports.last().cause->reason, QStringLiteral("connection reset"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.transports.last().state == TransportStateKind::CONNECTED; }, 3000));
    h.ua.stop();
    EXPECT_EQ(h.transports.last().state, TransportStateKind::DISCONNECTED);
    EXPECT_EQ(h.transports.last().cause->reason, QStringLiteral("close by local"));
}

TEST(SipUserAgent, InviteWithoutOfferIsAnsweredWithAnOfferAndTheAckCarriesTheAnswer)
{
    Harness h;
    h.ua.start(h.settings);
    QByteArray invite = kInvite;
    // Everything from Content-Type on goes, and with it the old length, the blank line and the
    // body. The new ending states an empty body.
    invite = invite.left(invite.indexOf("Content-Type:")) + "Content-Length: 0\r\n\r\n";
    h.transport->inject(invite);
    ASSERT_EQ(h.calls.size(), 2);
    const SipCallPtr call = h.calls[0].first;
    call->answer(CallOptions {});
    // With no offer in the INVITE our 200 has to carry one, and the media session delivers it
    // later through the event loop. Until then there is no 200 to parse.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.calls.last().second.state == CallStateKind::ACCEPTED; }, 2000));
    const auto ok = SipMessage::parse(h.transport->sent.last());
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->statusCode, 200);
    EXPECT_TRUE(ok->body.contains("a=sendrecv"));
    const QByteArray answer = StaticMediaSession::sdpFor(MediaDirection::SendRecv);
    // The ACK to a 200 is a request of its own with a new branch, so it is matched by the dialog:
    // Call-ID, Bob's tag, the tag from our 200, and CSeq 5 as in the INVITE. Here it also carries
    // the answer to our offer.
    h.transport->inject(
        "ACK sip:alice@fake.invalid;transport=ws SIP/2.0\r\nVia: SIP/2.0/WSS 10.0.0.1:5071;branch=z9hG4bKack\r\n"
        "From: \"Bob\" <sip:bob@sip.example>;tag=b1\r\nTo: <sip:alice@sip.example>;tag="
        + ok->toTag() + "\r\nCall-ID: call-1\r\nCSeq: 5 ACK\r\nContent-Type: application/sdp\r\nContent-Length: "
        + QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
    EXPECT_EQ(h.calls.last().second.state, CallStateKind::CONFIRMED);
    // The cast holds because the harness builds its sessions with StaticMediaSessionFactory. Equal
    // bytes show that the body of the ACK reached the session as it was sent.
    EXPECT_EQ(static_cast<StaticMediaSession *>(call->mediaSession())->lastRemoteSdp(), answer);
}

// A transfer the far end asks for is followed only to a user of our own
// registrar's domain: a REFER to anywhere else is forbidden and places no call.
TEST(SipUserAgent, AReferOutsideOurDomainIsRefusedWith403)
{
    Harness h;
    h.ua.start(h.settings);
    QByteArray invite = kInvite;
    invite = invite.left(invite.indexOf("Content-Type:")) + "Content-Length: 0\r\n\r\n";
    h.transport->inject(invite);
    ASSERT_EQ(h.calls.size(), 2);
    const SipCallPtr call = h.calls[0].first;
    call->answer(CallOptions {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.calls.last().second.state == CallStateKind::ACCEPTED; }, 2000));
    const auto ok = SipMessage::parse(h.transport->sent.last());
    ASSERT_TRUE(ok);
    const QByteArray answer = StaticMediaSession::sdpFor(MediaDirection::SendRecv);
    h.transport->inject(
        "ACK sip:alice@fake.invalid;transport=ws SIP/2.0\r\nVia: SIP/2.0/WSS 10.0.0.1:5071;branch=z9hG4bKack\r\n"
        "From: \"Bob\" <sip:bob@sip.example>;tag=b1\r\nTo: <sip:alice@sip.example>;tag="
        + ok->toTag() + "\r\nCall-ID: call-1\r\nCSeq: 5 ACK\r\nContent-Type: application/sdp\r\nContent-Length: "
        + QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
    ASSERT_TRUE(call->isEstablished());

    // The order of the rows matters, since the refused ones assert that no INVITE to carol has
    // gone out yet. The second host begins with our domain but goes on after it, so comparing just
    // the beginning would let it pass. The third is our domain in capitals and with a port, and is
    // accepted because neither makes it another domain.
    const struct {
        QByteArray referTo;
        int code;
    } cases[] = {
        { "<sip:carol@evil.example>", 403 },
        { "<sips:carol@sip.example.evil.example>", 403 },
        { "<sip:carol@SIP.EXAMPLE:5071>", 202 },
    };
    const auto invitesToCarol = [&h] {
        return int(std::count_if(h.transport->sent.cbegin(), h.transport->sent.cend(),
            [](const QByteArray &m) { return m.startsWith("INVITE sip:carol"); }));
    };
    // Bob's INVITE had CSeq 5, and requests within a dialog must count upwards, so the first REFER
    // has 6. The number also goes into the branch, which gives each REFER a transaction of its
    // own.
    int cseq = 6;
    for (const auto &c : cases) {
        const int callsBefore = int(h.calls.size());
        h.transport->inject("REFER sip:alice@fake.invalid;transport=ws SIP/2.0\r\n"
                            "Via: SIP/2.0/WSS 10.0.0.1:5071;branch=z9hG4bKref"
            + QByteArray::number(cseq)
            + "\r\nFrom: \"Bob\" <sip:bob@sip.example>;tag=b1\r\nTo: <sip:alice@sip.example>;tag=" + ok->toTag()
            + "\r\nCall-ID: call-1\r\nCSeq: " + QByteArray::number(cseq)
            + " REFER\r\nContact: <sip:bob@10.0.0.1:5071;transport=ws>\r\nRefer-To: " + c.referTo
            + "\r\nContent-Length: 0\r\n\r\n");
        ++cseq;
        std::optional<SipMessage> answer;
        // cseq has moved on already, so the answer looked for has cseq - 1, which is 6 for the
        // first REFER. sent also holds requests and the answers to the INVITE; status code, method
        // and number filter them out.
        for (const QByteArray &sent : h.transport->sent) {
            const auto m = SipMessage::parse(sent);
            if (m && m->statusCode > 0 && m->cseqMethod() == "REFER" && m->cseq() == cseq - 1)
                answer = m;
        }
        ASSERT_TRUE(answer) << c.referTo.toStdString();
        EXPECT_EQ(answer->statusCode, c.code) << c.referTo.toStdString();
        if (c.code == 403) {
            EXPECT_EQ(int(h.calls.size()), callsBefore) << "a refused transfer reported something";
            EXPECT_EQ(invitesToCarol(), 0);
        }
    }
    // The accepted transfer places its call once the offer is made.
    EXPECT_TRUE(QTest::qWaitFor([&] { return invitesToCarol() == 1; }, 2000));
}

TEST(ReferSubscriber, ReadsTheSipfragReports)
{
    // Each row gives the answer to our REFER, the NOTIFY bodies that follow, and the signals
    // expected in order. A final report gives succeeded or failed with its code. If the
    // subscription ends after 100 with no final code, the failure is reported with 0. A refused
    // REFER fails at once and the 200 reported later is ignored. Text that is no status line is
    // skipped, and a status line counts with or without its line end.
    const struct {
        const char *name;
        int referCode;
        QList<QPair<QByteArray, bool>> notifies; // sipfrag, subscription terminated
        QString expected;
    } cases[] = {
        { "accepted then answered", 202,
            { { "SIP/2.0 100 Trying\r\n", false }, { "SIP/2.0 180 Ringing\r\n", false },
                { "SIP/2.0 200 OK\r\n", true } },
            QStringLiteral("accepted;progress 100;progress 180;succeeded 200") },
        { "target busy", 202, { { "SIP/2.0 100 Trying\r\n", false }, { "SIP/2.0 486 Busy Here\r\n", true } },
            QStringLiteral("accepted;progress 100;failed 486") },
        { "subscription ended without a final report", 202, { { "SIP/2.0 100 Trying\r\n", true } },
            QStringLiteral("accepted;progress 100;failed 0") },
        { "REFER refused", 403, { { "SIP/2.0 200 OK\r\n", true } }, QStringLiteral("failed 403") },
        { "garbage fragment", 202, { { "not a status line", false }, { "SIP/2.0 200 OK", true } },
            QStringLiteral("accepted;succeeded 200") },
    };
    for (const auto &c : cases) {
        ReferSubscriber subscriber;
        // The signals go into one list as text, so the comparison covers their order and number
        // too, and a repeated signal shows up.
        QStringList seen;
        QObject::connect(&subscriber, &ReferSubscriber::accepted, [&] { seen << QStringLiteral("accepted"); });
        QObject::connect(&subscriber, &ReferSubscriber::progress,
            [&](int code, const QString &) { seen << QStringLiteral("progress %1").arg(code); });
        QObject::connect(&subscriber, &ReferSubscriber::succeeded,
            [&](int code, const QString &) { seen << QStringLiteral("succeeded %1").arg(code); });
        QObject::connect(&subscriber, &ReferSubscriber::failed,
            [&](int code, const QString &) { seen << QStringLiteral("failed %1").arg(code); });
        subscriber.onReferResponse(c.referCode, QStringLiteral("x"));
        for (const auto &[frag, terminated] : c.notifies)
            subscriber.onNotify(frag, terminated);
        EXPECT_EQ(seen.join(u';'), c.expected) << c.name;
        EXPECT_TRUE(subscriber.isTerminated()) << c.name;
    }
}

namespace
{

// A response to the last request of `method` that the transport carried.
QByteArray responseTo(const QByteArray &request, int code, const QByteArray &reason, const QByteArray &toTag = {})
{
    // The request must be a readable message, since its fields are used directly. A response is
    // matched by the top Via and CSeq, so the Via lines are copied unchanged and in order, along
    // with From and Call-ID. To gets a further tag just when one is given: the 100 below comes
    // without, the 487 with callee1.
    const auto r = SipMessage::parse(request);
    QByteArray out = "SIP/2.0 " + QByteArray::number(code) + ' ' + reason + "\r\n";
    for (const QByteArray &via : r->headerValues("Via"))
        out += "Via: " + via + "\r\n";
    out += "From: " + r->header("From") + "\r\n";
    out += "To: " + r->header("To") + (toTag.isEmpty() ? QByteArray() : ";tag=" + toTag) + "\r\n";
    out += "Call-ID: " + r->callId() + "\r\nCSeq: " + r->header("CSeq") + "\r\nContent-Length: 0\r\n\r\n";
    return out;
}

// Walks backwards, so the newest request of the method wins, such as a retry over the first
// INVITE. The added space keeps the match to the whole method name, and responses start with
// SIP/2.0 and do not match. An empty result means that none was sent, which tests use as a check.
QByteArray lastSent(const FakeTransport &t, const QByteArray &method)
{
    for (qsizetype i = t.sent.size() - 1; i >= 0; --i)
        if (t.sent[i].startsWith(method + ' '))
            return t.sent[i];
    return {};
}

} // namespace

TEST(SipUserAgent, HangingUpBeforeAnyProvisionalAnswerCancelsOnceOneArrives)
{
    Harness h;
    h.ua.start(h.settings);
    SipCallPtr call = h.ua.call(QStringLiteral("200"), true, h.ua.defaultCallOptions());
    // The INVITE needs an offer from the media session, which comes through the event loop, so
    // call() returns before it is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lastSent(*h.transport, "INVITE").isEmpty(); }, 2000));
    const QByteArray invite = lastSent(*h.transport, "INVITE");
    EXPECT_TRUE(invite.startsWith("INVITE sip:200@sip.example:5071 SIP/2.0\r\n"));
    call->terminate();
    EXPECT_TRUE(lastSent(*h.transport, "CANCEL").isEmpty()); // not before a provisional answer
    // The 100 is enough to release the CANCEL held back since terminate(); nobody has to hang up
    // again.
    h.transport->inject(responseTo(invite, 100, "Trying"));
    const QByteArray cancel = lastSent(*h.transport, "CANCEL");
    ASSERT_FALSE(cancel.isEmpty());
    // The server finds the INVITE to cancel by its branch and CSeq number, so the CANCEL must
    // repeat both. A fresh branch would point to no known transaction.
    EXPECT_EQ(SipMessage::parse(cancel)->topViaBranch(), SipMessage::parse(invite)->topViaBranch());
    EXPECT_EQ(SipMessage::parse(cancel)->cseq(), SipMessage::parse(invite)->cseq());
    // This 200 answers the CANCEL alone. The INVITE stays open until its own final answer, the
    // 487, arrives.
    h.transport->inject(responseTo(cancel, 200, "OK"));
    h.transport->inject(responseTo(invite, 487, "Request Terminated", "callee1"));
    // The ACK to a refusal belongs to the INVITE's transaction and reuses its branch, unlike the
    // ACK to a 200. Its To tag comes from the refusal.
    const auto ack = SipMessage::parse(lastSent(*h.transport, "ACK"));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->topViaBranch(), SipMessage::parse(invite)->topViaBranch());
    EXPECT_EQ(ack->toTag(), "callee1");
    EXPECT_EQ(ack->cseqMethod(), "ACK");
    ASSERT_EQ(h.calls.last().second.state, CallStateKind::FAILED);
    // The 487 came from the far end, but hanging up here caused it, so the end is reported as
    // local.
    EXPECT_EQ(h.calls.last().second.originator, Originator::local);
    EXPECT_EQ(h.calls.last().second.cause->code, 487);
    EXPECT_TRUE(h.ua.calls().isEmpty());
}

namespace
{

// A challenge to `request` from a realm.
QByteArray challengeTo(const QByteArray &request, int code, const QByteArray &realm)
{
    // Starts from an ordinary response and puts the challenge in front of Content-Length. Code 407
    // goes with Proxy-Authenticate, other codes with WWW-Authenticate. The nonce is built from the
    // realm, so ours gets n-ours and two realms do not share one.
    QByteArray out = responseTo(request, code, code == 407 ? "Proxy Authentication Required" : "Unauthorized", "px");
    const QByteArray header = code == 407 ? "Proxy-Authenticate" : "WWW-Authenticate";
    out.replace("Content-Length: 0",
        header + ": Digest realm=\"" + realm + "\", nonce=\"n-" + realm + "\", qop=\"auth\"\r\nContent-Length: 0");
    return out;
}

// The realms the credentials of a request answer, in order.
QByteArrayList answeredRealms(const QByteArray &request)
{
    QByteArrayList realms;
    const auto m = SipMessage::parse(request);
    for (const QByteArray header : { QByteArray("Proxy-Authorization"), QByteArray("Authorization") }) {
        for (const QByteArray &value : m->headerValues(header)) {
            // The 7 is the length of realm=" so at points to the first character of the name, and
            // the text up to the next quote is taken. From realm="ours" this gives ours.
            const qsizetype at = value.indexOf("realm=\"") + 7;
            realms << value.mid(at, value.indexOf('"', at) - at);
        }
    }
    return realms;
}

} // namespace

// A challenge from further along the path (another realm) after our proxy's:
// the retry answers both; each realm gets one round, and three realms at most.
TEST(SipUserAgent, EveryRealmThatChallengesTheInviteGetsOneRoundUpToThree)
{
    struct Case {
        const char *name;
        QList<QByteArray> realms; // the challenges in turn
        int invites; // INVITEs sent in all
        bool failsOnLast; // the last challenge ends the call
    };
    // invites is the first INVITE plus one retry for each challenge that is answered. ours then
    // theirs gives 1 + 2 = 3. ours twice gives 1 + 1 = 2, because a realm that asks again has not
    // accepted the credentials. Four realms give 1 + 3 = 4, as the fourth challenge is not
    // answered and ends the call with its 407.
    const Case cases[] = {
        { "proxy then callee's side", { "ours", "theirs" }, 3, false },
        { "the same realm again", { "ours", "ours" }, 2, true },
        { "three realms", { "a", "b", "c" }, 4, false },
        { "a fourth realm", { "a", "b", "c", "d" }, 4, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.ua.start(h.settings);
        SipCallPtr call = h.ua.call(QStringLiteral("200"), true, h.ua.defaultCallOptions());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !lastSent(*h.transport, "INVITE").isEmpty(); }, 2000));
        QByteArrayList expected;
        for (const QByteArray &realm : c.realms) {
            // Fetched anew on each pass, so the next challenge answers the retry and not the
            // INVITE already dealt with. The retry goes out before inject() returns, so the loop
            // needs no waiting.
            const QByteArray invite = lastSent(*h.transport, "INVITE");
            h.transport->inject(challengeTo(invite, 407, realm));
            if (!expected.contains(realm))
                expected << realm;
        }
        int invites = 0;
        for (const QByteArray &m : h.transport->sent)
            invites += m.startsWith("INVITE ") ? 1 : 0;
        EXPECT_EQ(invites, c.invites);
        if (c.failsOnLast) {
            ASSERT_EQ(h.calls.last().second.state, CallStateKind::FAILED);
            EXPECT_EQ(h.calls.last().second.cause->code, 407);
        } else {
            EXPECT_NE(h.calls.last().second.state, CallStateKind::FAILED);
            // The newest INVITE must hold credentials for the realms so far, not just for the last
            // one. With a, b and c it answers three, because each hop on the path checks its own.
            EXPECT_EQ(answeredRealms(lastSent(*h.transport, "INVITE")), expected);
            const auto last = SipMessage::parse(lastSent(*h.transport, "INVITE"));
            EXPECT_EQ(last->callId(), call->callIdBytes());
        }
    }
}

// A 3xx is followed once, to its SIP contact; a second 3xx ends the call.
TEST(SipUserAgent, ARedirectIsFollowedOnceToItsSipContact)
{
    Harness h;
    h.ua.start(h.settings);
    SipCallPtr call = h.ua.call(QStringLiteral("200"), true, h.ua.defaultCallOptions());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lastSent(*h.transport, "INVITE").isEmpty(); }, 2000));
    const QByteArray first = lastSent(*h.transport, "INVITE");
    QByteArray moved = responseTo(first, 302, "Moved Temporarily", "r1");
    // The first contact is a tel: URI, so the agent has to pass it over and take the second, whose
    // user=phone must survive in the new request line.
    moved.replace(
        "Content-Length: 0", "Contact: <tel:+380441234567>, <sip:201@sip.example;user=phone>\r\nContent-Length: 0");
    h.transport->inject(moved);
    const QByteArray second = lastSent(*h.transport, "INVITE");
    ASSERT_NE(second, first);
    EXPECT_TRUE(second.startsWith("INVITE sip:201@sip.example;user=phone SIP/2.0\r\n")) << second.toStdString();
    const auto a = SipMessage::parse(first);
    const auto b = SipMessage::parse(second);
    EXPECT_EQ(b->callId(), a->callId());
    // This is a new attempt within the same call: the Call-ID stays, while a higher CSeq and a new
    // branch keep late answers to the first INVITE apart.
    EXPECT_GT(b->cseq(), a->cseq());
    EXPECT_NE(b->topViaBranch(), a->topViaBranch());
    EXPECT_NE(h.calls.last().second.state, CallStateKind::FAILED);

    QByteArray again = responseTo(second, 302, "Moved Temporarily", "r2");
    again.replace("Content-Length: 0", "Contact: <sip:202@sip.example>\r\nContent-Length: 0");
    h.transport->inject(again);
    // The newest INVITE is unchanged, so the second redirect was not followed. The limit of one
    // keeps two servers from sending a call back and forth.
    EXPECT_EQ(lastSent(*h.transport, "INVITE"), second);
    ASSERT_EQ(h.calls.last().second.state, CallStateKind::FAILED);
    EXPECT_EQ(h.calls.last().second.cause->code, 302);
    ASSERT_TRUE(call->endReport());
    EXPECT_EQ(call->endReport()->cause->reason, QStringLiteral("Moved Temporarily"));
}

namespace
{

// An INVITE of a new call from `caller` (its own Call-ID, tag and branch).
QByteArray inviteFrom(const QByteArray &caller)
{
    // Works on a copy of kInvite. With the old Call-ID and branch the agent would take the message
    // for a repeat of the earlier INVITE and make no second call. The caller text goes into all
    // three values, so inviteFrom("late") has the Call-ID call-late.
    QByteArray invite = kInvite;
    invite.replace("branch=z9hG4bKabc", "branch=z9hG4bK" + caller);
    invite.replace("tag=b1", "tag=" + caller);
    invite.replace("Call-ID: call-1", "Call-ID: call-" + caller);
    return invite;
}

} // namespace

TEST(SipUserAgent, StoppingOrDestroyingReportsEveryHeldCallEnded)
{
    for (const bool destroy : { false, true }) {
        Harness h; // listens; its own user agent stays idle
        // Uses the media factory and the listener of h, so it has to go before h does; being
        // declared later, it does.
        auto ua = std::make_unique<SipUserAgent>(&h.media);
        FakeTransport *transport = nullptr;
        ua->setTransportFactory(
            [&](const UaSettings &, QObject *parent) { return transport = new FakeTransport(parent); });
        ua->addListener(&h);
        ua->start(h.settings);
        transport->inject(inviteFrom("ringing"));
        transport->inject(inviteFrom("answered"));
        ASSERT_EQ(ua->calls().size(), 2);
        // A list of its own, because the agent empties its list on stopping, and after the reset
        // there is no agent left to ask.
        QList<SipCallPtr> held = ua->calls();
        held[1]->answer(CallOptions {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return held[1]->status() == SipCall::Status::WaitingForAck; }, 2000));
        // This completes three stages: one call still ringing, one answered and waiting for its
        // ACK, and one outgoing call that has just been placed.
        held.append(ua->call(QStringLiteral("200"), true, ua->defaultCallOptions()));
        if (destroy) {
            ua.reset();
        } else {
            ua->stop();
            EXPECT_TRUE(ua->calls().isEmpty());
        }
        for (const SipCallPtr &call : held) {
            // Searching from the end finds the latest report on this call, past its earlier ones.
            // rend() would mean that it was not reported at all.
            const auto last = std::find_if(
                h.calls.rbegin(), h.calls.rend(), [&](const auto &entry) { return entry.first == call; });
            ASSERT_NE(last, h.calls.rend()) << destroy;
            // The ringing and the outgoing call are reported as ENDED too, not as FAILED, which is
            // kept for refusals and timeouts. The cause names the stop.
            EXPECT_EQ(last->second.state, CallStateKind::ENDED) << destroy;
            ASSERT_TRUE(last->second.cause) << destroy;
            EXPECT_EQ(last->second.cause->reason, QStringLiteral("User agent stopped")) << destroy;
            EXPECT_TRUE(call->isEnded()) << destroy;
        }
    }
}

TEST(SipUserAgent, AListenerThatGoesIsNoLongerCalled)
{
    Harness h;
    h.ua.start(h.settings);
    // A second listener, whose own agent is never started. Destroying it must be enough to take it
    // off the list, with no call to the agent.
    auto gone = std::make_unique<Harness>();
    h.ua.addListener(gone.get());
    gone.reset(); // would be called (through a dangling pointer) by the next report
    h.transport->inject(kInvite);
    EXPECT_EQ(h.calls.size(), 2);
}

TEST(SipUserAgent, AFloodOfIncomingCallsIsRefusedBeyondTheLimitWithBusyHere)
{
    Harness h;
    h.settings.maxCalls = 3;
    h.ua.start(h.settings);
    // Ten different calls meet a limit of three: three ring and the other seven are refused, which
    // is the 7 below.
    for (int i = 0; i < 10; ++i)
        h.transport->inject(inviteFrom("c" + QByteArray::number(i)));
    EXPECT_EQ(h.ua.calls().size(), 3);
    int busy = 0;
    for (const QByteArray &sent : std::as_const(h.transport->sent)) {
        const auto reply = SipMessage::parse(sent);
        if (reply && reply->statusCode == 486) {
            ++busy;
            EXPECT_FALSE(reply->toTag().isEmpty());
        }
    }
    EXPECT_EQ(busy, 7);
    // An ended call frees its place.
    h.ua.calls().first()->terminate();
    // Runs what the end of the call left in the event queue, so its place is free before the next
    // INVITE comes.
    QCoreApplication::processEvents();
    h.transport->inject(inviteFrom("late"));
    EXPECT_EQ(h.ua.calls().size(), 3);
    EXPECT_EQ(h.ua.calls().last()->callId(), QStringLiteral("call-late"));
}

TEST(SipUserAgent, ACallRingingPastTheTimeoutIsRefusedWith480)
{
    Harness h;
    h.settings.ringingTimeoutMs = 30;
    h.ua.start(h.settings);
    h.transport->inject(kInvite);
    ASSERT_EQ(h.ua.calls().size(), 1);
    const SipCallPtr call = h.ua.calls().first();
    ASSERT_TRUE(QTest::qWaitFor([&] { return call->isEnded(); }, 2000));
    const auto refusal = SipMessage::parse(h.transport->sent.last());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->statusCode, 480);
    EXPECT_EQ(refusal->callId(), "call-1");
    EXPECT_EQ(h.calls.last().second.state, CallStateKind::FAILED);
    // Neither side decided this, so the originator is system, as with the other timeouts below.
    EXPECT_EQ(h.calls.last().second.originator, Originator::system);
    EXPECT_EQ(h.calls.last().second.cause->code, 480);
    EXPECT_TRUE(h.ua.calls().isEmpty());
}

TEST(RegistrationTiming, ClampsTheGrantedExpiryAndRefreshesInTime)
{
    // The refresh comes after nine tenths of the expiry or five seconds before its end, whichever
    // is sooner, but not before 5 s. For 600 that is 540 against 595, so 540. For 40 it is 36
    // against 35, so 35. For 10 it is 9 against 5, so 5. Expiries beyond a day are cut to 86400,
    // and nine tenths of that is 77760.
    const struct {
        qint64 granted;
        qint64 expires; // in force
        qint64 refresh; // seconds
    } cases[] = {
        { 0, 600, 540 }, // none granted: the one asked for
        { 1, 1, 5 }, // never sooner than 5 s: no REGISTER every second
        { 2, 2, 5 },
        { 10, 10, 5 },
        { 30, 30, 25 },
        { 34, 34, 29 },
        { 40, 40, 35 },
        { 60, 60, 54 },
        { 600, 600, 540 },
        { 238609295, 86400, 77760 }, // 238609295 * 9 overflowed 32 bits: "refresh in 1 s"
        { 3000000, 86400, 77760 }, // overflowed the timer: no refresh at all
        { 2147483647, 86400, 77760 },
        { 4294967296, 86400, 77760 },
    };
    for (const auto &c : cases) {
        // The 600 is the expiry asked for. It replaces a grant of 0 but is no upper limit, as the
        // larger rows show.
        const qint64 expires = RegistrationTiming::effectiveExpires(c.granted, 600);
        EXPECT_EQ(expires, c.expires) << c.granted;
        EXPECT_EQ(RegistrationTiming::refreshSeconds(expires), c.refresh) << c.granted;
        // The delay in milliseconds must fit an int: 77760 s are 77760000 ms.
        EXPECT_LE(RegistrationTiming::refreshSeconds(expires) * 1000, std::numeric_limits<int>::max()) << c.granted;
    }
    // One more than 32 bits can hold is read exactly, and a number too long even for 64 bits stops
    // at the largest value. It does not wrap, so a huge expiry cannot turn into a small or
    // negative one. A minus sign or empty text gives no value.
    EXPECT_EQ(RegistrationTiming::parseDeltaSeconds("4294967296"), 4294967296LL);
    EXPECT_EQ(RegistrationTiming::parseDeltaSeconds("99999999999999999999999"), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(RegistrationTiming::parseDeltaSeconds("-5"));
    EXPECT_FALSE(RegistrationTiming::parseDeltaSeconds(""));
}

TEST(SipUserAgent, RegistrationRefreshFollowsTheGrantedExpiryWithoutOverflow)
{
    const struct {
        QByteArray grantedText; // as the registrar writes it
        const char *expected; // the log line
    } cases[] = {
        { "1", "registered for 1 s, refresh in 5 s" },
        { "60", "registered for 60 s, refresh in 54 s" },
        { "600", "registered for 600 s, refresh in 540 s" },
        { "3000000", "registered for 86400 s, refresh in 77760 s" },
        { "2147483647", "registered for 86400 s, refresh in 77760 s" },
        { "4294967296", "registered for 86400 s, refresh in 77760 s" },
    };
    for (const auto &c : cases) {
        // A registrar can state the expiry as a parameter of our Contact or in an Expires header,
        // and both must lead to the same timing.
        for (const bool inContact : { true, false }) {
            Harness h;
            h.settings.registerEnabled = true;
            h.ua.start(h.settings);
            const QByteArray request = lastSent(*h.transport, "REGISTER");
            ASSERT_FALSE(request.isEmpty());
            QByteArray ok = responseTo(request, 200, "OK", "reg1");
            const QByteArray extra = inContact
                ? "Contact: <sip:alice@sip.example:5071;transport=ws>;expires=" + c.grantedText + "\r\n"
                : "Expires: " + c.grantedText + "\r\n";
            ok.replace("Content-Length: 0\r\n", extra + "Content-Length: 0\r\n");
            h.transport->inject(ok);
            ASSERT_TRUE(h.ua.isRegistered()) << c.grantedText.constData();
            EXPECT_EQ(h.logs.filter(QStringLiteral("registered for")).value(0), QString::fromLatin1(c.expected))
                << c.grantedText.constData() << (inContact ? " in Contact" : " in Expires");
            // The one message is the first REGISTER. Refreshing before a grant of 1 s runs out
            // would mean another almost at once, which the lower bound of 5 s prevents.
            EXPECT_EQ(h.transport->sent.size(), 1); // no REGISTER right away
        }
    }
}

TEST(SipUserAgent, ExpiresThatIsNoDeltaSecondsIsTakenAsAbsent)
{
    // The registrar's 200 still registers, for the expiry asked for.
    for (const QByteArray &value : { QByteArray("-5"), QByteArray("-0"), QByteArray("abc"), QByteArray("1.5"),
             QByteArray("0x10"), QByteArray("+60"), QByteArray(""), QByteArray("60 60"), QByteArray("0") }) {
        // Zero means different things in the two places. In Expires it counts as no grant, and the
        // 600 s asked for apply. On our own Contact it says that the binding is gone, and that is
        // no registration.
        for (const bool inContact : { false, true }) {
            if (inContact && value == "0")
                continue; // our binding removed: below
            Harness h;
            h.settings.registerEnabled = true;
            h.ua.start(h.settings);
            const QByteArray request = lastSent(*h.transport, "REGISTER");
            ASSERT_FALSE(request.isEmpty());
            QByteArray ok = responseTo(request, 200, "OK", "reg1");
            const QByteArray extra = inContact
                ? "Contact: <sip:alice@sip.example:5071;transport=ws>;expires=" + value + "\r\n"
                : "Expires: " + value + "\r\n";
            ok.replace("Content-Length: 0\r\n", extra + "Content-Length: 0\r\n");
            h.transport->inject(ok);
            EXPECT_TRUE(h.ua.isRegistered()) << value.constData() << (inContact ? " in Contact" : " in Expires");
            EXPECT_EQ(h.logs.filter(QStringLiteral("registered for")).value(0),
                QStringLiteral("registered for 600 s, refresh in 540 s"))
                << value.constData() << (inContact ? " in Contact" : " in Expires");
        }
    }
}

TEST(SipUserAgent, AnOkThatListsOurBindingAsExpiredIsNotARegistration)
{
    Harness h;
    h.settings.registerEnabled = true;
    h.ua.start(h.settings);
    const QByteArray request = lastSent(*h.transport, "REGISTER");
    ASSERT_FALSE(request.isEmpty());
    QByteArray ok = responseTo(request, 200, "OK", "reg1");
    // Two bindings for the same user: ours has expired, and one from another host still runs for
    // 600 s. The agent must pick out its own by the URI, or it would take the other one's expiry
    // and count as registered.
    ok.replace("Content-Length: 0\r\n",
        "Contact: <sip:alice@sip.example:5071;transport=ws>;expires=0\r\n"
        "Contact: <sip:alice@other.example:5071>;expires=600\r\nContent-Length: 0\r\n");
    h.transport->inject(ok);
    EXPECT_FALSE(h.ua.isRegistered());
    // A 200 alone is no success. Without our binding the registrar has nowhere to send our calls,
    // so this is reported as a failure.
    EXPECT_EQ(h.ua.registrationState().state, RegistrationStateKind::REGISTRATION_FAILED);
    EXPECT_TRUE(h.logs.filter(QStringLiteral("registered for")).isEmpty());
}

TEST(SipUserAgent, AnUnansweredInviteTimesOutIntoAFailedCall)
{
    Harness h;
    h.settings.transactionTimeoutMs = 40;
    h.ua.start(h.settings);
    const SipCallPtr call = h.ua.call(QStringLiteral("200"), true, h.ua.defaultCallOptions());
    ASSERT_TRUE(QTest::qWaitFor([&] { return call->isEnded(); }, 2000));
    EXPECT_EQ(h.calls.last().second.state, CallStateKind::FAILED);
    EXPECT_EQ(h.calls.last().second.originator, Originator::system);
    // No answer came, so the agent makes the 408 itself.
    EXPECT_EQ(h.calls.last().second.cause->code, 408);
    // A late answer finds no transaction and changes nothing.
    const QByteArray invite = lastSent(*h.transport, "INVITE");
    h.transport->inject(responseTo(invite, 180, "Ringing", "late"));
    EXPECT_EQ(h.calls.last().second.state, CallStateKind::FAILED);
    EXPECT_TRUE(h.logs.filter(QStringLiteral("response without transaction dropped")).size() >= 1);
}

namespace
{

// The final answer our user agent sent to an INVITE, or 0.
int finalInviteAnswer(const FakeTransport &transport)
{
    // Looks back from the newest message. The status code leaves out 100, 180 and our own
    // requests, and the CSeq method leaves out the answer to a CANCEL. After a re-INVITE the
    // newest final answer wins.
    for (auto it = transport.sent.crbegin(); it != transport.sent.crend(); ++it) {
        const auto reply = SipMessage::parse(*it);
        if (reply && reply->statusCode >= 200 && reply->cseqMethod() == "INVITE")
            return reply->statusCode;
    }
    return 0;
}

// A QPointer turns null when its session is deleted. That may come later than the closing, so
// either one counts as released.
bool closedOrGone(const QPointer<StaticMediaSession> &session)
{
    return !session || session->state() == MediaSession::State::Closed;
}

} // namespace

// With an engine that prepares answers, a ringing call gets its media session
// at once, fed with the INVITE's offer. Answering uses it unless the ICE
// servers changed or the preparation failed; every other end releases it.
// A call whose offer the media engine cannot answer never rings: it is
// refused with 488 at once; an INVITE without an offer still rings.
TEST(SipUserAgent, AnOfferThatCannotBeAnsweredIsRefusedBeforeItRings)
{
    Harness h;
    h.media.refuseOffers = true;
    h.ua.start(h.settings);
    h.transport->inject(kInvite);
    // One message means that the 488 went out without a 100 or 180 before it, so the caller hears
    // no ringing for a call that cannot work.
    ASSERT_EQ(h.transport->sent.size(), 1);
    const auto refused = SipMessage::parse(h.transport->sent.last());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->statusCode, 488);
    EXPECT_EQ(refused->callId(), "call-1");
    EXPECT_TRUE(h.calls.isEmpty());
    EXPECT_TRUE(h.media.sessions.isEmpty());

    QByteArray offerless = kInvite;
    // A new Call-ID and branch make this a call of its own; with the old ones it would be a repeat
    // of the refused INVITE.
    offerless.replace("Call-ID: call-1", "Call-ID: call-2");
    offerless.replace("branch=z9hG4bKabc", "branch=z9hG4bKdef");
    offerless.truncate(offerless.indexOf("Content-Type:"));
    offerless += "Content-Length: 0\r\n\r\n";
    h.transport->inject(offerless);
    ASSERT_EQ(h.calls.size(), 2);
    EXPECT_EQ(h.calls[1].second.state, CallStateKind::PROGRESS);
}

TEST(SipUserAgent, ARingingCallPreparesItsAnswerAndItsSessionEndsWithTheRinging)
{
    enum class End {
        Answer,
        AnswerWithOtherIceServers,
        PreparationFailsThenAnswer,
        PreparationFailsWhileAnswering,
        Decline,
        FarEndCancels,
        RingingTimeout
    };
    struct Case {
        End end;
        int sessions; // sessions made in all
        bool preparedKept; // the prepared session carries the call
        int finalAnswer;
    };
    // Where the prepared session cannot be used, a second one is made for the answer, hence 2
    // sessions and still a 200. The three ends without an answer make no further session but have
    // to release the one there is. Their codes differ by cause: 486 when we decline, 487 after the
    // far end's CANCEL, 480 when the ringing runs out.
    const Case cases[] = {
        { End::Answer, 1, true, 200 },
        { End::AnswerWithOtherIceServers, 2, false, 200 },
        { End::PreparationFailsThenAnswer, 2, false, 200 },
        { End::PreparationFailsWhileAnswering, 2, false, 200 },
        { End::Decline, 1, false, 486 },
        { End::FarEndCancels, 1, false, 487 },
        { End::RingingTimeout, 1, false, 480 },
    };
    const QByteArray offer = SipMessage::parse(kInvite)->body;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.end));
        Harness h;
        h.media.prepareAnswers = true;
        h.media.failPreparations
            = c.end == End::PreparationFailsThenAnswer || c.end == End::PreparationFailsWhileAnswering;
        if (c.end == End::RingingTimeout)
            h.settings.ringingTimeoutMs = 30;
        h.ua.start(h.settings);
        h.transport->inject(kInvite);
        ASSERT_EQ(h.ua.calls().size(), 1);
        const SipCallPtr call = h.ua.calls().first();
        ASSERT_EQ(h.media.sessions.size(), 1);
        // Some rows delete this session. The QPointer then becomes null and can still be tested,
        // where a plain pointer would dangle.
        const QPointer<StaticMediaSession> prepared = h.media.sessions.first();
        EXPECT_EQ(prepared->preparedOffer(), offer);
        EXPECT_EQ(call->mediaSession(), prepared.data());
        EXPECT_EQ(finalInviteAnswer(*h.transport), 0) << "nothing but ringing before the answer";

        CallOptions options;
        switch (c.end) {
        case End::AnswerWithOtherIceServers:
            // The prepared session was made before these servers were named, so it cannot carry
            // the call. Apart from that the row goes on as an ordinary answer.
            options.pcConfig
                = PeerConnectionConfig { { IceServer { { QStringLiteral("stun:other.example:3478") }, {}, {} } },
                      false };
            [[fallthrough]];
        case End::Answer:
        case End::PreparationFailsWhileAnswering: // its failure comes after the answer began
            call->answer(options);
            break;
        case End::PreparationFailsThenAnswer:
            ASSERT_TRUE(QTest::qWaitFor([&] { return !prepared; }, 2000)) << "a failed preparation is dropped";
            EXPECT_FALSE(call->isEnded()) << "the call rings on";
            EXPECT_EQ(call->mediaSession(), nullptr);
            call->answer(options);
            break;
        case End::Decline:
            call->terminate(486);
            break;
        case End::FarEndCancels:
            // Repeats the branch and CSeq number of kInvite, by which the agent finds the ringing
            // call. The 487 waited for goes to the INVITE; an answer to the CANCEL itself has
            // another CSeq method and is not counted.
            h.transport->inject("CANCEL sip:alice@sip.example:5071;transport=ws SIP/2.0\r\n"
                                "Via: SIP/2.0/WSS 10.0.0.1:5071;branch=z9hG4bKabc\r\nMax-Forwards: 69\r\n"
                                "From: \"Bob\" <sip:bob@sip.example>;tag=b1\r\nTo: <sip:alice@sip.example>\r\n"
                                "Call-ID: call-1\r\nCSeq: 5 CANCEL\r\nContent-Length: 0\r\n\r\n");
            break;
        case End::RingingTimeout:
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return finalInviteAnswer(*h.transport) != 0; }, 2000));
        EXPECT_EQ(finalInviteAnswer(*h.transport), c.finalAnswer);
        EXPECT_EQ(h.media.sessions.size(), c.sessions);
        if (c.preparedKept) {
            EXPECT_EQ(call->mediaSession(), prepared.data());
            EXPECT_FALSE(closedOrGone(prepared));
        } else {
            EXPECT_TRUE(closedOrGone(prepared)) << "the prepared session is released";
        }
        if (c.finalAnswer == 200) {
            const auto ok = SipMessage::parse(h.transport->sent.last());
            ASSERT_TRUE(ok);
            ASSERT_TRUE(call->mediaSession());
            // The 200 must hold the description of the session that carries the call now, and that
            // session must have been fed the INVITE's offer. This matters where a second session
            // replaced the prepared one.
            EXPECT_EQ(ok->body, static_cast<StaticMediaSession *>(call->mediaSession())->lastLocalSdp());
            EXPECT_EQ(static_cast<StaticMediaSession *>(call->mediaSession())->lastRemoteSdp(), offer);
        }
        if (c.end == End::AnswerWithOtherIceServers)
            EXPECT_EQ(h.media.configs.last(), *options.pcConfig) << "answered with the ICE servers of the answer";
    }
}

// Each prepared answer holds a running pipeline: only a few ringing calls get
// one, a freed place goes to the next caller, the others are answered as before.
TEST(SipUserAgent, OnlyAFewRingingCallsPrepareTheirAnswer)
{
    Harness h;
    h.media.prepareAnswers = true;
    // Above the ten callers, so what is limited below is the preparing and not the number of
    // calls.
    h.settings.maxCalls = 12;
    h.ua.start(h.settings);
    for (int i = 0; i < 10; ++i)
        h.transport->inject(inviteFrom("c" + QByteArray::number(i)));
    ASSERT_EQ(h.ua.calls().size(), 10);
    EXPECT_EQ(h.media.sessions.size(), 8);
    const SipCallPtr unprepared = h.ua.calls().last();
    EXPECT_EQ(unprepared->mediaSession(), nullptr);

    h.ua.calls().first()->terminate(486);
    QCoreApplication::processEvents();
    h.transport->inject(inviteFrom("late"));
    // sessions counts those made so far, so it grows from 8 to 9 although one was released. The
    // place goes to the new INVITE; the calls already ringing without a session are not prepared
    // afterwards.
    EXPECT_EQ(h.media.sessions.size(), 9) << "the declined call's place is free again";
    EXPECT_NE(h.ua.calls().last()->mediaSession(), nullptr);

    // A call without a prepared session gets one when it is answered, here the tenth.
    unprepared->answer(CallOptions {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return unprepared->status() == SipCall::Status::WaitingForAck; }, 2000));
    EXPECT_EQ(h.media.sessions.size(), 10);
    EXPECT_EQ(unprepared->mediaSession(), h.media.sessions.last().data());
}

TEST(SipUserAgent, TheMediaEngineLearnsTheIceServersAtEachStart)
{
    Harness h;
    const QList<IceServer> first { IceServer { { QStringLiteral("stun:stun.sip.example:3478") }, {}, {} } };
    const QList<IceServer> second { IceServer { { QStringLiteral("stun:stun.other.example:3478") }, {}, {} },
        IceServer { { QStringLiteral("turn:turn.sip.example:3478") }, QStringLiteral("u"), QStringLiteral("p") } };
    h.settings.iceServers = first;
    h.ua.start(h.settings);
    ASSERT_EQ(h.media.knownIceServers.size(), 1);
    EXPECT_EQ(h.media.knownIceServers[0].iceServers, first);
    h.ua.stop();
    // stop() may finish later, and start() throws on an agent that still counts as started.
    QTest::qWaitFor([&] { return !h.ua.isStarted(); }, 5000);
    h.settings.iceServers = second;
    h.ua.start(h.settings);
    ASSERT_EQ(h.media.knownIceServers.size(), 2);
    EXPECT_EQ(h.media.knownIceServers[1].iceServers, second);
    EXPECT_TRUE(h.media.sessions.isEmpty()) << "learning the servers makes no call session";
}

namespace
{

// Takes the INVITE of kInvite, answers it and confirms it with the ACK.
SipCallPtr confirmedIncomingCall(Harness &h)
{
    // A null pointer stands for a step that went wrong, and the caller asserts on it. The ASSERT
    // macros of gtest return without a value, so they cannot be used in a function that returns
    // one.
    h.transport->inject(kInvite);
    if (h.ua.calls().size() != 1)
        return {};
    const SipCallPtr call = h.ua.calls().first();
    call->answer(CallOptions {});
    if (!QTest::qWaitFor([&] { return call->status() == SipCall::Status::WaitingForAck; }, 2000))
        return {};
    // The offer was in the INVITE and the answer in our 200, so this ACK has no body. Our tag is
    // taken from the call itself.
    h.transport->inject(
        "ACK sip:alice@fake.invalid;transport=ws SIP/2.0\r\nVia: SIP/2.0/WSS 10.0.0.1:5071;branch=z9hG4bKack\r\n"
        "From: \"Bob\" <sip:bob@sip.example>;tag=b1\r\nTo: <sip:alice@sip.example>;tag="
        + call->localTagBytes() + "\r\nCall-ID: call-1\r\nCSeq: 5 ACK\r\nContent-Length: 0\r\n\r\n");
    return call->isEstablished() ? call : SipCallPtr();
}

// Counts what we sent, so Bob's INVITE is not among them and a count of 1 is our first re-INVITE.
int sentCount(const FakeTransport &t, const QByteArray &method)
{
    return int(
        std::count_if(t.sent.cbegin(), t.sent.cend(), [&](const QByteArray &m) { return m.startsWith(method + ' '); }));
}

} // namespace

// An engine that never delivers the offer of a hold or resume must not leave
// the call waiting for ever: the step fails after the limit, nothing is sent,
// the call keeps its state and the next attempt goes out.
TEST(SipUserAgent, AHoldOrResumeWhoseOfferNeverComesFailsAfterTheLimitAndTheCallGoesOn)
{
    for (const bool resume : { false, true }) {
        SCOPED_TRACE(resume ? "resume" : "hold");
        Harness h;
        h.settings.mediaStepTimeoutMs = 40;
        h.ua.start(h.settings);
        const SipCallPtr call = confirmedIncomingCall(h);
        ASSERT_TRUE(call);
        auto *media = static_cast<StaticMediaSession *>(call->mediaSession());
        // A resume needs a call on hold, so the hold is completed first, while the engine still
        // works.
        if (resume) {
            ASSERT_TRUE(call->hold());
            ASSERT_TRUE(QTest::qWaitFor([&] { return sentCount(*h.transport, "INVITE") == 1; }, 2000));
            h.transport->inject(responseTo(lastSent(*h.transport, "INVITE"), 200, "OK", "b1"));
            ASSERT_TRUE(call->isOnHold());
        }
        // The counts differ between the passes: no re-INVITE so far for hold, one for resume. The
        // checks below compare with these and not with fixed numbers.
        const int invites = sentCount(*h.transport, "INVITE");
        const int reports = int(h.calls.size());
        media->stallNegotiation = true;
        // true means that the step was begun, not that it worked; its failure comes after the
        // limit.
        ASSERT_TRUE(resume ? call->unhold() : call->hold());
        EXPECT_FALSE(resume ? call->unhold() : call->hold()) << "one step at a time";
        // The listener gets no report of this failure, so the log line is the sign to wait for.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !h.logs.filter(QStringLiteral("media failed: no local description")).isEmpty(); }, 2000));
        EXPECT_EQ(sentCount(*h.transport, "INVITE"), invites);
        // The old state stays: a failed hold leaves the call active, and a failed resume leaves it
        // on hold.
        EXPECT_EQ(call->isOnHold(), resume);
        EXPECT_TRUE(call->isEstablished());
        EXPECT_EQ(h.calls.size(), reports) << "no state change is reported";

        media->stallNegotiation = false;
        // This works because the failed step has been cleared away; while it was pending, a second
        // one was refused.
        ASSERT_TRUE(resume ? call->unhold() : call->hold());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sentCount(*h.transport, "INVITE") == invites + 1; }, 2000));
        h.transport->inject(responseTo(lastSent(*h.transport, "INVITE"), 200, "OK", "b1"));
        EXPECT_EQ(call->isOnHold(), !resume);
        EXPECT_EQ(h.calls.last().second.state, resume ? CallStateKind::UNHOLD : CallStateKind::HOLD);
    }
}

// The far end's re-INVITE whose answer the engine never builds is refused
// after the limit instead of staying unanswered; the call goes on.
TEST(SipUserAgent, AReceivedReInviteWhoseAnswerNeverComesIsRefusedAfterTheLimit)
{
    Harness h;
    h.settings.mediaStepTimeoutMs = 40;
    h.ua.start(h.settings);
    const SipCallPtr call = confirmedIncomingCall(h);
    ASSERT_TRUE(call);
    static_cast<StaticMediaSession *>(call->mediaSession())->stallNegotiation = true;
    // Send-only is how the far end puts us on hold. This offer is refused, so isRemoteHold() must
    // stay false below.
    const QByteArray offer = StaticMediaSession::sdpFor(MediaDirection::SendOnly, 2);
    // Our tag in To makes this a request within the call, CSeq 6 follows the 5 of the first
    // INVITE, and the new branch makes it a new transaction and not a repeat.
    h.transport->inject(
        "INVITE sip:alice@fake.invalid;transport=ws SIP/2.0\r\nVia: SIP/2.0/WSS 10.0.0.1:5071;branch=z9hG4bKre\r\n"
        "Max-Forwards: 70\r\nFrom: \"Bob\" <sip:bob@sip.example>;tag=b1\r\nTo: <sip:alice@sip.example>;tag="
        + call->localTagBytes()
        + "\r\nCall-ID: call-1\r\nCSeq: 6 INVITE\r\n"
          "Contact: <sip:bob@10.0.0.1:5071;transport=ws>\r\nContent-Type: application/sdp\r\nContent-Length: "
        + QByteArray::number(offer.size()) + "\r\n\r\n" + offer);
    // Waits for 488 itself: the 200 to the first INVITE is still in sent, so the helper does not
    // return 0 even before the refusal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finalInviteAnswer(*h.transport) == 488; }, 2000));
    EXPECT_TRUE(call->isEstablished());
    EXPECT_FALSE(call->isRemoteHold());
    EXPECT_EQ(h.calls.last().second.state, CallStateKind::CONFIRMED);
}

// An outgoing call whose offer never comes fails instead of never dialling.
TEST(SipUserAgent, AnOutgoingCallWhoseOfferNeverComesFails)
{
    Harness h;
    h.settings.mediaStepTimeoutMs = 40;
    h.ua.start(h.settings);
    // Set on the factory, because the session does not exist before the call is placed.
    h.media.stallNegotiations = true;
    const SipCallPtr call = h.ua.call(QStringLiteral("200"), true, h.ua.defaultCallOptions());
    ASSERT_TRUE(call);
    ASSERT_TRUE(QTest::qWaitFor([&] { return call->isEnded(); }, 2000));
    // Without an offer no INVITE goes out, so the far end does not learn of the call.
    EXPECT_EQ(sentCount(*h.transport, "INVITE"), 0);
    EXPECT_EQ(h.calls.last().second.state, CallStateKind::FAILED);
    EXPECT_EQ(h.calls.last().second.originator, Originator::system);
}
