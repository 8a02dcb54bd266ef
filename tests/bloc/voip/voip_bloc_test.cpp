// The telephony state object against an in-memory store, a manual clock, a
// recording player and our SIP user agent over a scripted transport: the SIP
// server's messages are written by the test.

#include "sip/sip_user_agent.h"
#include "sip/static_media_session.h"
#include "support/await.h"
#include "voip_test_support.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Stands in for the connection to the SIP server. It connects at once, keeps what the user agent
// sends and never replies by itself; a test reads the requests from `sent` and plays the server by
// raising messageReceived through Engine::receive().
class ScriptedTransport : public sip::SipTransport
{
public:
    using SipTransport::SipTransport;
    // The flag is set before the signal, so a slot that asks isConnected() while handling it
    // already gets true.
    void open() override
    {
        m_connected = true;
        Q_EMIT connected();
    }
    // Reports the close with the reason for a close made on this side, which VoIPBloc tells apart
    // from a lost line: TransportReportsSetTheTransportStatus shows that such a report leaves the
    // status alone.
    void close() override
    {
        m_connected = false;
        Q_EMIT disconnected(true, sip::closeByLocalReason);
    }
    bool isConnected() const override { return m_connected; }
    bool send(const QByteArray &message) override
    {
        sent.append(message);
        return true;
    }
    QByteArray viaTransport() const override { return "WSS"; }
    // The .invalid domain is reserved and never resolves. invite() and cancel() address the same
    // host in their request lines.
    QByteArray viaSentBy() const override { return "fake.invalid"; }
    QByteArray contactTransport() const override { return "ws"; }
    QByteArray localHostPort() const override { return "fake.invalid"; }

    // Replies (first lines) sent for a Call-ID.
    QList<QByteArray> repliesFor(const QByteArray &callId) const
    {
        QList<QByteArray> out;
        // A reply starts with the protocol version and a request with its method, which separates
        // the two in one list. The line end is part of the search, so "c1" does not also match a
        // Call-ID such as "c10".
        for (const QByteArray &m : sent)
            if (m.startsWith("SIP/2.0") && m.contains("Call-ID: " + callId + "\r\n"))
                out.append(m.left(m.indexOf("\r\n")));
        return out;
    }

    // Returns whole messages in the order they were sent, so last() is the newest. INVITE covers
    // the first INVITE of a call as well as later ones that hold or resume it; tests tell them
    // apart by count and position.
    QList<QByteArray> requests(const QByteArray &method) const
    {
        QList<QByteArray> out;
        for (const QByteArray &m : sent)
            if (m.startsWith(method + " "))
                out.append(m);
        return out;
    }

    // Requests and replies together, oldest first. Nothing is removed, so tests that look for a
    // later message compare counts or take the last one.
    QList<QByteArray> sent;

private:
    bool m_connected = false;
};

// An INVITE from the SIP server, with the headers the test gives.
QByteArray invite(const QByteArray &callId, const QByteArray &from, const QList<QByteArray> &extraHeaders = {})
{
    // The branch, the From tag and the Call-ID are all built from callId. Two calls with different
    // ids therefore never mix, and cancel() can rebuild the same values from the same arguments.
    // To has no tag, as in any request that opens a new SIP dialog.
    QByteArray m = "INVITE sip:alice@fake.invalid;transport=ws SIP/2.0\r\n"
                   "Via: SIP/2.0/WSS 127.0.0.1:5071;branch=z9hG4bK-"
        + callId + "\r\nFrom: <sip:" + from + "@localhost>;tag=t-" + callId
        + "\r\nTo: <sip:alice@localhost>\r\nCall-ID: " + callId + "\r\nCSeq: 1 INVITE\r\nContact: <sip:" + from
        + "@127.0.0.1:5072;transport=tcp>\r\nMax-Forwards: 70\r\n";
    for (const QByteArray &h : extraHeaders)
        m += h + "\r\n";
    // Content-Length comes last, directly before the empty line. inviteWithOffer() searches for
    // exactly this ending to put its body there.
    m += "Content-Length: 0\r\n\r\n";
    return m;
}

// The same INVITE carrying an audio offer.
QByteArray inviteWithOffer(const QByteArray &callId, const QByteArray &from, const QList<QByteArray> &extraHeaders = {})
{
    const QByteArray sdp = sip::StaticMediaSession::sdpFor(sip::MediaDirection::SendRecv);
    QByteArray m = invite(callId, from, extraHeaders + QList<QByteArray> { "Content-Type: application/sdp" });
    // The zero length and the empty line after it are swapped for the real length, the empty line
    // and the body. The length counts the bytes of the SDP alone.
    m.replace("Content-Length: 0\r\n\r\n", "Content-Length: " + QByteArray::number(sdp.size()) + "\r\n\r\n" + sdp);
    return m;
}

// SIP matches a CANCEL to its INVITE by the request address, the Via branch and the sequence
// number, so these repeat what invite() wrote, with only the method changed. Pass the same callId
// and from as for the INVITE, or the call keeps ringing.
QByteArray cancel(const QByteArray &callId, const QByteArray &from)
{
    return "CANCEL sip:alice@fake.invalid;transport=ws SIP/2.0\r\n"
           "Via: SIP/2.0/WSS 127.0.0.1:5071;branch=z9hG4bK-"
        + callId + "\r\nFrom: <sip:" + from + "@localhost>;tag=t-" + callId
        + "\r\nTo: <sip:alice@localhost>\r\nCall-ID: " + callId
        + "\r\nCSeq: 1 CANCEL\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
}

// The SIP server's reply to a request this side sent (the far end's tag added to To).
QByteArray replyTo(const QByteArray &request, const QByteArray &status)
{
    QByteArray out = "SIP/2.0 " + status + "\r\n";
    // Only the header part is read, so a body in the request is never copied. Splitting at the
    // line feed leaves a carriage return on each line, which trimmed() removes, and mid(1) skips
    // the request line.
    const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    for (QByteArray line : lines.mid(1)) {
        line = line.trimmed();
        const QByteArray lower = line.toLower();
        // A request inside a running call, such as BYE or REFER, already has the far end's tag in
        // To, and a second one would break the header. The tag is the same fixed text each time,
        // so a 180 and the final reply to one INVITE belong to the same SIP dialog.
        if (lower.startsWith("to:") && !lower.contains(";tag="))
            line += ";tag=far-end";
        // These are the headers a SIP reply has to echo so that the sender can match it to its
        // request. The lower-case copy serves only the comparison; the line itself goes out as it
        // was written.
        if (lower.startsWith("via:") || lower.startsWith("from:") || lower.startsWith("to:")
            || lower.startsWith("call-id:") || lower.startsWith("cseq:"))
            out += line + "\r\n";
    }
    return out + "Content-Length: 0\r\n\r\n";
}

// One running VoIPBloc with its surroundings. The harness gets a factory that builds a real
// SipUserAgent over a ScriptedTransport, so the SIP logic under test is the real one while the
// network, the media and the clock belong to the test.
struct Engine {
    Engine()
        : harness(
            [this] {
                // A restart shows itself as a second user agent, so tests count them here: 1 after
                // the constructor, 2 after one restart.
                ++userAgentsMade;
                auto ua = std::make_unique<sip::SipUserAgent>(&media);
                // Each user agent makes its own transport and the pointer moves to the newest one.
                // A test that has to tell the old transport from the new one saves the old pointer
                // first.
                ua->setTransportFactory([this](const sip::UaSettings &, QObject *parent) {
                    transport = new ScriptedTransport(parent);
                    return transport;
                });
                return ua;
            },
            SipUaUserData { QStringLiteral("alice"), QStringLiteral("alicepw"), QStringLiteral("localhost"),
                QStringLiteral("alice"), std::nullopt, std::nullopt, std::nullopt })
    {
        bloc = harness.makeBloc();
        // Waits until the line is up, so that a test can deliver messages at once. The result is
        // not checked here.
        waitFor([this] { return transport && transport->isConnected(); }, 2000);
    }
    ~Engine()
    {
        // Closing is asynchronous and has to finish while the harness, the media factory and the
        // user agent still exist. The check for null is needed because a test may have reset the
        // bloc.
        if (bloc)
            waitOrThrow(bloc->close());
    }

    // Hands a message over as if it had come from the server and runs the events that are pending.
    // What follows from it may take further turns of the event loop, which is why tests then use
    // waitFor() instead of checking straight away.
    void receive(const QByteArray &message)
    {
        Q_EMIT transport->messageReceived(message);
        QCoreApplication::processEvents();
    }
    const VoIPState &state() const { return bloc->state(); }

    // The order of these members matters. The factory given to the harness uses the media factory,
    // the transport pointer and the counter, so they are declared before it and exist first.
    // Destruction runs the other way: bloc, harness, then media.
    sip::StaticMediaSessionFactory media;
    ScriptedTransport *transport = nullptr;
    int userAgentsMade = 0;
    VoIPHarness harness;
    std::unique_ptr<VoIPBloc> bloc;
};

} // namespace

// Follows one incoming call from INVITE to the closing of the call screen. X-Uniqueid becomes the
// key of the call, X-G-Clientid its client id, and the user part of Diversion, 0443334455, the
// `to` field in the telephony store.
TEST(VoIPBlocUnit, IncomingCallRingsAndItsCancelRemovesIt)
{
    Engine e;
    e.receive(invite("c1", "380671234567",
        { "X-Uniqueid: u-1", "X-G-Clientid: GA1.2.3", "Diversion: <sip:0443334455@pbx>;reason=unconditional" }));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->contains(QStringLiteral("u-1")); }));
    const ExtendedCallPtr call = e.state().calls->value(QStringLiteral("u-1"));
    EXPECT_EQ(call->extendedType, ExtendedCallTypes::incoming);
    EXPECT_EQ(call->number, QStringLiteral("380671234567"));
    // The record is shared and updated in place, so the pointer taken above sees each later
    // status, even after the call has left the map.
    ASSERT_TRUE(waitFor([&] { return call->extendedStatus == ExtendedCallStatuses::connecting; }));
    EXPECT_EQ(e.state().activeCall, call);
    EXPECT_TRUE(e.state().callingCalls->contains(QStringLiteral("u-1")));
    EXPECT_EQ(call->clientId, QStringLiteral("GA1.2.3"));
    EXPECT_TRUE(e.harness.sounds.contains(QStringLiteral("play ringtone.mp3 loop")));
    EXPECT_EQ(e.harness.windowShown, 1);
    // The headers reached the telephony data store.
    const TelephonyData data = e.harness.telephony.getTelephonyData(QStringLiteral("380671234567"));
    EXPECT_EQ(data.clientId, QStringLiteral("GA1.2.3"));
    EXPECT_EQ(data.to, QStringLiteral("0443334455"));
    // No name is known for this caller, so the number itself is stored as the name.
    EXPECT_EQ(data.name, QStringLiteral("380671234567"));

    // Cleared so that a "stop" found later can come only from the cancelled call.
    e.harness.sounds.clear();
    e.receive(cancel("c1", "380671234567"));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->isEmpty(); }));
    EXPECT_EQ(call->extendedStatus, ExtendedCallStatuses::ended);
    // The ended call leaves the map but stays the active one, since the call screen still shows it
    // until it closes.
    EXPECT_EQ(e.state().activeCall, call);
    EXPECT_EQ(e.state().endedCallId, QStringLiteral("u-1"));
    // The player stops half a second later; the call screen closes 3 s after the ticker stops.
    EXPECT_FALSE(e.harness.sounds.contains(QStringLiteral("stop")));
    e.harness.clock->advance(500);
    EXPECT_TRUE(e.harness.sounds.contains(QStringLiteral("stop")));
    // 500 + 2499 = 2999 ms since the call ended, one short of the three seconds. The next step of
    // 1 ms reaches 3000 and has to close the screen.
    e.harness.clock->advance(2499);
    QCoreApplication::processEvents();
    EXPECT_FALSE(e.state().isCloseCallView);
    e.harness.clock->advance(1);
    ASSERT_TRUE(waitFor([&] { return e.state().isCloseCallView; }, 2000));
}

// The first call's end plans a player stop for 500 ms later. The second call starts to ring at 200
// ms, and the clock then runs on to 1200 ms, well past that moment. The old stop must have been
// dropped, or the second call would ring in silence.
TEST(VoIPBlocUnit, StaleDelayedStopDoesNotSilenceTheNextRingtone)
{
    Engine e;
    e.receive(invite("c1", "bob", { "X-Uniqueid: u-1" }));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->contains(QStringLiteral("u-1")); }));
    e.receive(cancel("c1", "bob"));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->isEmpty(); }));
    e.harness.clock->advance(200);
    // Removes the first call's ringtone from the record, so the wait below is met only by the
    // second call's.
    e.harness.sounds.clear();
    e.receive(invite("c2", "carol", { "X-Uniqueid: u-2" }));
    ASSERT_TRUE(waitFor([&] { return e.harness.sounds.contains(QStringLiteral("play ringtone.mp3 loop")); }));
    e.harness.clock->advance(1000);
    EXPECT_FALSE(e.harness.sounds.contains(QStringLiteral("stop"))) << e.harness.sounds.join(u',').toStdString();
}

// The server may give two live calls the same unique id. The second is then stored under the id
// with "-2" added, because a plain insert would replace the first call and leave it without a
// record.
TEST(VoIPBlocUnit, ReusedUniqueIdKeepsBothCalls)
{
    Engine e;
    e.receive(invite("c1", "bob", { "X-Uniqueid: same" }));
    e.receive(invite("c2", "carol", { "X-Uniqueid: same" }));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->size() == 2; }));
    EXPECT_EQ(e.state().calls->keys(), (QStringList { QStringLiteral("same"), QStringLiteral("same-2") }));
    EXPECT_EQ(e.state().calls->value(QStringLiteral("same"))->number, QStringLiteral("bob"));
    EXPECT_EQ(e.state().calls->value(QStringLiteral("same-2"))->number, QStringLiteral("carol"));
    // Later reports of the second call find its own record.
    e.receive(cancel("c2", "carol"));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->size() == 1; }));
    EXPECT_TRUE(e.state().calls->contains(QStringLiteral("same")));
}

// Without X-Uniqueid the SIP Call-ID serves as the key, so such a call can still be found and
// ended.
TEST(VoIPBlocUnit, CallWithoutUniqueIdIsKeyedBySipCallId)
{
    Engine e;
    e.receive(invite("plain-call-id", "bob"));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->contains(QStringLiteral("plain-call-id")); }));
}

// Three separate reasons lead to the same refusal. In each the caller gets 486, no ringtone plays,
// and the refused call leaves no record behind, so the number of calls is the same as before.
TEST(VoIPBlocUnit, IncomingCallsRefusedWith486)
{
    struct Case {
        const char *name;
        std::function<void(Engine &)> prepare;
        int ringingBefore; // calls that ring first
    };
    const std::vector<Case> cases = {
        { "do not disturb",
            [](Engine &e) {
                e.harness.userData->setUser(
                    storedEmployee(QStringLiteral("alice"), QStringLiteral("alicepw"), DndStatus()));
            },
            0 },
        { "sixth call while five are live", [](Engine &) {}, 5 },
        { "power dialer has priority and runs",
            [](Engine &e) {
                e.harness.changeSettings([](Settings &s) { s.powerDialerSettings->isPriority = true; });
                e.harness.powerDialer.started = true;
            },
            0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        // The preparation runs before the first INVITE, since the decision to refuse is made when
        // a call arrives.
        c.prepare(e);
        for (int n = 0; n < c.ringingBefore; ++n)
            e.receive(invite("r" + QByteArray::number(n), "bob"));
        // For the row with five calls this makes sure that r0 to r4 are all counted before the
        // sixth arrives. With no earlier calls it passes at once.
        ASSERT_TRUE(waitFor([&] { return e.state().calls->size() == c.ringingBefore; }));
        // The earlier calls have played the ringtone themselves, so the record has to be empty
        // before the refused call arrives.
        e.harness.sounds.clear();
        e.receive(invite("refused", "carol"));
        ASSERT_TRUE(waitFor([&] { return e.transport->repliesFor("refused").contains("SIP/2.0 486 Busy Here"); }))
            << e.transport->repliesFor("refused").join(',').toStdString();
        EXPECT_FALSE(e.harness.sounds.contains(QStringLiteral("play ringtone.mp3 loop")));
        ASSERT_TRUE(waitFor([&] { return e.state().calls->size() == c.ringingBefore; }));
    }
}

// Feeds caller data to the bloc without any SIP traffic. The results are read straight after
// add(), with no waiting, so these handlers have to finish their work inside add().
TEST(VoIPBlocUnit, CallerIdentificationEvents)
{
    Engine e;
    e.harness.telephony.setTelephonyData(QStringLiteral("380671111111"), TelephonyData::dummy(QStringLiteral("Petro")));
    // The first number is already stored under the name "Petro", and the event fills in its ids
    // while keeping that name. The second number is new, so it gets itself as its name.
    e.bloc->add(SetClientDataFromTelephonyEvent {
        QStringLiteral("380671111111"), QStringLiteral("g1"), QStringLiteral("f"), QStringLiteral("t") });
    e.bloc->add(
        SetClientDataFromTelephonyEvent { QStringLiteral("380672222222"), QStringLiteral("g2"), QString(), QString() });
    EXPECT_EQ(e.harness.telephony.getTelephonyData(QStringLiteral("380671111111")),
        (TelephonyData { QStringLiteral("g1"), QStringLiteral("f"), QStringLiteral("t"), QStringLiteral("Petro"),
            std::nullopt, std::nullopt }));
    EXPECT_EQ(
        e.harness.telephony.getTelephonyData(QStringLiteral("380672222222")).name, QStringLiteral("380672222222"));

    // The call is put straight into the map the state points to and has no SIP call behind it,
    // which is enough for handlers that only look calls up by number or id.
    auto call = std::make_shared<ExtendedCall>();
    call->id = QStringLiteral("x");
    call->number = QStringLiteral("380671111111");
    e.state().calls->insert(call->id, call);

    CRMCallData first;
    first.firstName = QStringLiteral("Ivan");
    first.contact = QStringLiteral("c1");
    CRMCallData second;
    second.firstName = QStringLiteral("Other");
    second.deal = QStringLiteral("d2");
    // Two CRM answers for one call are merged, and a value that is already there wins: "Ivan" and
    // the contact c1 stay, "Other" is dropped, and the empty deal is filled with d2.
    e.bloc->add(SetCrmDataToCallVoIPEvent { call->number, first });
    e.bloc->add(SetCrmDataToCallVoIPEvent { call->number, second });
    ASSERT_TRUE(call->crmCallData);
    EXPECT_EQ(call->crmCallData->firstName, QStringLiteral("Ivan"));
    EXPECT_EQ(call->crmCallData->contact, QStringLiteral("c1"));
    EXPECT_EQ(call->crmCallData->deal, QStringLiteral("d2"));

    e.bloc->add(SetClientNameToCallVoIPEvent { call->number, QStringLiteral("Ivan Franko") });
    EXPECT_EQ(call->clientName, QStringLiteral("Ivan Franko"));

    // A transfer report for a number the active call does not have changes nothing.
    e.bloc->add(ChangeActiveControlVoipEvent { call->id, false });
    ASSERT_EQ(e.state().activeCall, call);
    // Switching refreshes the call's client id from the store.
    EXPECT_EQ(call->clientId, QStringLiteral("g1"));
    e.bloc->add(SetActiveCallNumberAfterTransferEvent {
        QStringLiteral("380670000000"), QStringLiteral("380673333333"), QStringLiteral("ext"), QStringLiteral("g3") });
    EXPECT_EQ(call->number, QStringLiteral("380671111111"));
    // Now the old number matches the active call. The call takes the new number, and the client id
    // and `from` are stored under that number, so later lookups find them there.
    e.bloc->add(SetActiveCallNumberAfterTransferEvent {
        QStringLiteral("380671111111"), QStringLiteral("380673333333"), QStringLiteral("ext"), QStringLiteral("g3") });
    EXPECT_EQ(call->number, QStringLiteral("380673333333"));
    const TelephonyData moved = e.harness.telephony.getTelephonyData(QStringLiteral("380673333333"));
    EXPECT_EQ(moved.clientId, QStringLiteral("g3"));
    EXPECT_EQ(moved.from, QStringLiteral("ext"));
}

// Two calls are tied to two contact ids, and one contact is then deleted. The event carries only
// the contact id, so both the affected calls and the stored numbers have to be found through it.
TEST(VoIPBlocUnit, ADeletedClientNoLongerNamesItsCallsNorItsNumbers)
{
    Engine e;
    // Adds a call without SIP, links its number to a contact in the telephony store and then names
    // the call, the state a call is in once its client is known.
    auto named = [&](const QString &id, const QString &number, const QString &name, qint64 contactId) {
        auto call = std::make_shared<ExtendedCall>();
        call->id = id;
        call->number = number;
        e.state().calls->insert(call->id, call);
        e.bloc->add(SetClientTelephonyDataVoIPEvent { number, name, contactId, QString() });
        e.bloc->add(SetClientNameToCallVoIPEvent { number, name });
        return call;
    };
    const auto deleted = named(QStringLiteral("a"), QStringLiteral("380671111111"), QStringLiteral("Ivan"), 9101);
    const auto kept = named(QStringLiteral("b"), QStringLiteral("380672222222"), QStringLiteral("Olha"), 9102);

    e.bloc->add(ForgetClientVoIPEvent { 9101 });
    EXPECT_FALSE(deleted->clientName);
    EXPECT_FALSE(e.harness.telephony.getTelephonyData(deleted->number).contactId);
    EXPECT_EQ(kept->clientName, QStringLiteral("Olha"));
    EXPECT_EQ(e.harness.telephony.getTelephonyData(kept->number).contactId, 9102);
}

// Short numbers are taken as internal ones and never cost a CRM request. The limit lies between
// 12345, which is not looked up, and 123456, which is.
TEST(VoIPBlocUnit, OnlyNumbersLongerThanFiveDigitsAreLookedUpInTheCrm)
{
    Engine e;
    QStringList asked;
    // Engine's constructor has already made a bloc without this lookup. It is closed and released
    // first, then the lookup is set, and the next makeBloc() builds a bloc that uses it.
    waitOrThrow(e.bloc->close());
    e.bloc.reset();
    // The number is taken by value, so the coroutine keeps its own copy for as long as it runs.
    // `asked` is only referred to and lives in the test, which outlasts the call.
    e.harness.crmLookup = [&asked](QString number) -> QCoro::Task<CRMCallData> {
        asked.append(number);
        CRMCallData data;
        data.firstName = QStringLiteral("Olena");
        data.lastName = QStringLiteral("Pchilka");
        co_return data;
    };
    e.bloc = e.harness.makeBloc();
    ASSERT_TRUE(waitFor([&] { return e.transport && e.transport->isConnected(); }));
    e.receive(invite("five", "12345"));
    e.receive(invite("six", "123456"));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->size() == 2 && !asked.isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->value(QStringLiteral("six"))->clientName.has_value(); }));
    // By now the lookup for the later call has finished, so one for the earlier, five-digit call
    // would already be in the list.
    EXPECT_EQ(asked, QStringList { QStringLiteral("123456") });
    EXPECT_EQ(*e.state().calls->value(QStringLiteral("six"))->clientName, QStringLiteral("Olena Pchilka"));
    EXPECT_FALSE(e.state().calls->value(QStringLiteral("five"))->clientName.has_value());
}

// Reports registration results straight to the bloc and moves the manual clock. The check after a
// minute shows itself as a second user agent.
TEST(VoIPBlocUnit, FailedRegistrationIsCheckedAgainAfterOneMinute)
{
    const auto failed = [](int code) {
        return sip::RegistrationState { sip::RegistrationStateKind::REGISTRATION_FAILED,
            sip::ErrorCause { code, QStringLiteral("x") } };
    };
    {
        SCOPED_TRACE("two failures 30 s apart leave one check, 60 s after the second");
        // The first failure at 0 s would check at 60 s; the second at 30 s moves the check to 90
        // s. Advancing by 59999 ms reaches 89.999 s, past the first moment, and still only one
        // user agent may exist. One more millisecond makes the second.
        Engine e;
        e.bloc->registrationStateChanged(failed(503));
        e.harness.clock->advance(30000);
        e.bloc->registrationStateChanged(failed(503));
        e.harness.clock->advance(59999);
        EXPECT_EQ(e.userAgentsMade, 1);
        e.harness.clock->advance(1);
        ASSERT_TRUE(waitFor([&] { return e.userAgentsMade == 2; }));
        EXPECT_EQ(e.state().kamailioRegistrationStatus, KamailioRegistrationStatus::failed);
    }
    {
        SCOPED_TRACE("registered within the minute cancels the check");
        Engine e;
        e.bloc->registrationStateChanged(failed(503));
        e.harness.clock->advance(20000);
        // Success 20 s after the failure has to cancel the waiting check. The clock then runs two
        // more minutes, so a check left behind would have built another user agent.
        e.bloc->registrationStateChanged(
            sip::RegistrationState { sip::RegistrationStateKind::REGISTERED, std::nullopt });
        ASSERT_TRUE(
            waitFor([&] { return e.state().kamailioRegistrationStatus == KamailioRegistrationStatus::registered; }));
        e.harness.clock->advance(120000);
        EXPECT_EQ(e.userAgentsMade, 1);
    }
    {
        SCOPED_TRACE("409 arms no check");
        Engine e;
        // This code is recorded as a failure like the others, but it starts no new attempt,
        // however long the clock runs.
        e.bloc->registrationStateChanged(failed(409));
        e.harness.clock->advance(120000);
        EXPECT_EQ(e.userAgentsMade, 1);
        EXPECT_EQ(e.state().kamailioRegistrationStatus, KamailioRegistrationStatus::failed);
    }
}

// Both calls are only ringing, so the reconnect does not wait for them; an established call on a
// working line would hold it back, as ReconnectUnderAConnectedCallWaitsUntilTheCallEnds shows.
// Each record has to be closed here, because the new user agent knows nothing of the old calls.
TEST(VoIPBlocUnit, ReconnectEndsEveryCallOfTheOldUserAgent)
{
    Engine e;
    e.receive(invite("c1", "bob", { "X-Uniqueid: u-1" }));
    e.receive(invite("c2", "carol", { "X-Uniqueid: u-2" }));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->size() == 2 && e.state().activeCall; }));
    const ExtendedCallPtr first = e.state().calls->value(QStringLiteral("u-1"));
    e.bloc->add(ReconnectVoIPEvent {});
    ASSERT_TRUE(waitFor([&] { return e.state().calls->isEmpty(); }));
    EXPECT_EQ(first->extendedStatus, ExtendedCallStatuses::ended);
    EXPECT_TRUE(e.state().callingCalls->isEmpty());
    // The new user agent starts once the old one has stopped (its last
    // requests get at most two seconds).
    ASSERT_TRUE(waitFor([&] { return e.userAgentsMade == 2; }, 5000));
    // The new user agent's calls are heard again.
    ASSERT_TRUE(waitFor([&] { return e.transport && e.transport->isConnected(); }));
    // The message goes through the new transport, since Engine's pointer has moved to it. The call
    // shows up only if the bloc also listens to the new user agent.
    e.receive(invite("c3", "dave", { "X-Uniqueid: u-3" }));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->contains(QStringLiteral("u-3")); }));
}

// Goes through the reports in order, each building on the status left by the one before. A
// disconnect with the local close reason is expected during a restart and keeps "connected", while
// the same report with another reason counts as a lost line.
TEST(VoIPBlocUnit, TransportReportsSetTheTransportStatus)
{
    Engine e;
    EXPECT_EQ(e.state().kamailioTransportStatus, KamailioTransportStatus::connecting);
    e.bloc->transportStateChanged(sip::TransportState { sip::TransportStateKind::CONNECTED, std::nullopt });
    EXPECT_EQ(e.state().kamailioTransportStatus, KamailioTransportStatus::connected);
    e.bloc->transportStateChanged(
        sip::TransportState { sip::TransportStateKind::DISCONNECTED, sip::ErrorCause { 0, sip::closeByLocalReason } });
    EXPECT_EQ(e.state().kamailioTransportStatus, KamailioTransportStatus::connected);
    e.bloc->transportStateChanged(
        sip::TransportState { sip::TransportStateKind::DISCONNECTED, sip::ErrorCause { 0, QStringLiteral("reset") } });
    EXPECT_EQ(e.state().kamailioTransportStatus, KamailioTransportStatus::disconnected);
    e.bloc->transportStateChanged(sip::TransportState { sip::TransportStateKind::CONNECTING, std::nullopt });
    EXPECT_EQ(e.state().kamailioTransportStatus, KamailioTransportStatus::connecting);
}

// Counted from the first call's end, its close timer is due at 3000 ms. The second call arrives at
// 2000 ms, and at 3500 ms its screen has to be open still. It ends there, so the screen closes at
// 6500 ms: not after 2999 ms more, but after 3000.
TEST(VoIPBlocUnit, SecondTickerStopWithinThreeSecondsKeepsOnlyTheLaterCloseTimer)
{
    Engine e;
    e.receive(invite("c1", "bob", { "X-Uniqueid: u-1" }));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->size() == 1; }));
    e.receive(cancel("c1", "bob"));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->isEmpty(); }));
    e.harness.clock->advance(2000);
    e.receive(invite("c2", "bob", { "X-Uniqueid: u-2" }));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->size() == 1 && !e.state().isCloseCallView; }));
    // The new call restarted the ticker; the first close timer must not close its screen.
    e.harness.clock->advance(1500);
    EXPECT_FALSE(e.state().isCloseCallView);
    e.receive(cancel("c2", "bob"));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->isEmpty(); }));
    e.harness.clock->advance(2999);
    EXPECT_FALSE(e.state().isCloseCallView);
    e.harness.clock->advance(1);
    ASSERT_TRUE(waitFor([&] { return e.state().isCloseCallView; }, 2000));
}

// A call that is ringing and not answered cannot be ended with a BYE, so ending it means refusing
// the INVITE. A second press of the same button meets an id that is gone and has to do nothing.
TEST(VoIPBlocUnit, EndingTheRingingCallWithNoConnectedCallRefusesItWith486)
{
    Engine e;
    e.receive(invite("c1", "bob", { "X-Uniqueid: u-1" }));
    ASSERT_TRUE(waitFor([&] { return e.state().activeCall && e.state().activeCall->id == QStringLiteral("u-1"); }));
    e.bloc->add(EndCallControlVoIPEvent { QStringLiteral("u-1"), false });
    ASSERT_TRUE(waitFor([&] { return e.transport->repliesFor("c1").contains("SIP/2.0 486 Busy Here"); }))
        << e.transport->repliesFor("c1").join(',').toStdString();
    ASSERT_TRUE(waitFor([&] { return e.state().calls->isEmpty(); }));
    // Ending it again finds no call and changes nothing.
    e.bloc->add(EndCallControlVoIPEvent { QStringLiteral("u-1"), false });
    EXPECT_TRUE(e.state().calls->isEmpty());
}

// Runs the same steps for both call types, so the type alone decides the outcome. The power dialer
// is loaded and running in both rows, which shows that its limit applies to its own calls and not
// to any call made meanwhile.
TEST(VoIPBlocUnit, UnansweredPowerDialerCallIsCutAtItsDialingDurationButAHandPlacedCallIsNot)
{
    struct Case {
        ExtendedCallTypes type;
        bool cut;
    };
    for (const Case &c :
        { Case { ExtendedCallTypes::powerDialer, true }, Case { ExtendedCallTypes::outgoing, false } }) {
        SCOPED_TRACE(extendedCallTypeName(c.type).toStdString());
        Engine e;
        e.harness.powerDialer.started = true;
        e.harness.powerDialer.loaded = true;
        e.bloc->add(CallTheNumberVoipEvent { QStringLiteral("380671234567"), QStringLiteral("g1"), c.type });
        ASSERT_TRUE(waitFor([&] { return !e.transport->requests("INVITE").isEmpty(); }));
        // Kept because each later reply is built from this request and has to repeat its headers.
        const QByteArray inviteSent = e.transport->requests("INVITE").first();
        ASSERT_TRUE(waitFor([&] { return e.state().activeCall != nullptr; }));
        const ExtendedCallPtr call = e.state().activeCall;
        EXPECT_EQ(call->extendedType, c.type);
        // Placing the call leaves it in its first status. Only the far end's 180 moves it to
        // connecting and starts the ringing sound.
        EXPECT_EQ(call->extendedStatus, ExtendedCallStatuses::init);
        e.receive(replyTo(inviteSent, "180 Ringing"));
        ASSERT_TRUE(waitFor([&] { return call->extendedStatus == ExtendedCallStatuses::connecting; }));
        EXPECT_TRUE(e.harness.sounds.contains(QStringLiteral("play ringing.mp3 loop")));
        // Dialing duration "30": the tick with count 30 comes 31 s after the start.
        e.harness.clock->advance(30000);
        EXPECT_TRUE(e.transport->requests("CANCEL").isEmpty());
        e.harness.clock->advance(1000);
        if (c.cut) {
            ASSERT_TRUE(waitFor([&] { return !e.transport->requests("CANCEL").isEmpty(); }));
        } else {
            // 31 s plus 60 s: the hand-placed call has now rung for 91 s and still must not be
            // cancelled.
            e.harness.clock->advance(60000);
            QCoreApplication::processEvents();
            EXPECT_TRUE(e.transport->requests("CANCEL").isEmpty());
            // A call placed by hand pauses the power dialer.
            EXPECT_TRUE(e.harness.powerDialer.journal.contains(QStringLiteral("pause")));
        }
    }
}

// Cutting the call and the far end's final reply are two events for one failed call. The dialer
// goes on to its next number when told of a result, so it must be told only once.
TEST(VoIPBlocUnit, PowerDialerCallCutUnansweredIsToldOnceAsFailed)
{
    Engine e;
    e.harness.powerDialer.started = true;
    e.harness.powerDialer.loaded = true;
    e.bloc->add(CallTheNumberVoipEvent { QStringLiteral("380671234567"), QString(), ExtendedCallTypes::powerDialer });
    ASSERT_TRUE(waitFor([&] { return !e.transport->requests("INVITE").isEmpty(); }));
    const QByteArray inviteSent = e.transport->requests("INVITE").first();
    ASSERT_TRUE(waitFor([&] { return e.state().activeCall != nullptr; }));
    const ExtendedCallPtr call = e.state().activeCall;
    e.receive(replyTo(inviteSent, "180 Ringing"));
    ASSERT_TRUE(waitFor([&] { return call->extendedStatus == ExtendedCallStatuses::connecting; }));
    e.harness.clock->advance(31000);
    ASSERT_TRUE(waitFor([&] { return !e.transport->requests("CANCEL").isEmpty(); }));
    // A cancelled INVITE still gets its own final reply, 487, and that is what takes the call off
    // the map.
    e.receive(replyTo(inviteSent, "487 Request Terminated"));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->isEmpty(); }));
    // Gives delayed work time to run, so that a second report would be in the journal by the time
    // it is read.
    e.harness.clock->advance(5000);
    QCoreApplication::processEvents();
    const QStringList told = e.harness.powerDialer.journal.filter(QStringLiteral("status"));
    EXPECT_EQ(told, QStringList { QStringLiteral("status fail") });
}

TEST(VoIPBlocUnit, CallingANumberWithoutClientIdClearsWhatAnEarlierCallLeftInTheStore)
{
    struct Case {
        QString clientId;
        QString storedAfter;
    };
    // An empty client id clears the stored "g-old", so the new call is not credited to an earlier
    // visit. A given id does not replace what is stored: with "g-new" the store keeps "g-old", and
    // the call takes that one. The name "Petro" stays in both rows.
    for (const Case &c : { Case { QString(), QString() }, Case { QStringLiteral("g-new"), QStringLiteral("g-old") } }) {
        SCOPED_TRACE(c.clientId.toStdString());
        Engine e;
        TelephonyData old = TelephonyData::dummy(QStringLiteral("Petro"));
        old.clientId = QStringLiteral("g-old");
        old.from = QStringLiteral("f-old");
        e.harness.telephony.setTelephonyData(QStringLiteral("380671234567"), old);
        e.bloc->add(CallTheNumberVoipEvent { QStringLiteral("380671234567"), c.clientId, ExtendedCallTypes::outgoing });
        ASSERT_TRUE(waitFor([&] { return e.state().activeCall != nullptr; }));
        const TelephonyData after = e.harness.telephony.getTelephonyData(QStringLiteral("380671234567"));
        EXPECT_EQ(after.clientId, c.storedAfter);
        EXPECT_EQ(after.name, QStringLiteral("Petro"));
        // The new call takes its client id from the store.
        EXPECT_EQ(e.state().activeCall->clientId, c.storedAfter);
        EXPECT_TRUE(e.state().isAutoRouteToCallView);
    }
}

namespace
{

// The far end's 200 to a request this side sent, with its Contact and an SDP answer.
QByteArray answerWithSdp(const QByteArray &request, const QByteArray &direction = "sendrecv")
{
    QByteArray ok = replyTo(request, "200 OK");
    const QByteArray sdp
        = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
          "m=audio 4000 RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\na="
        + direction + "\r\n";
    // replyTo() ends with a zero length and the empty line. Cutting exactly those bytes opens the
    // header part again, so that Contact, the content type and the real length can follow. A
    // change to that ending has to be made here too.
    ok.chop(QByteArray("Content-Length: 0\r\n\r\n").size());
    return ok + "Contact: <sip:bob@127.0.0.1:5072;transport=tcp>\r\nContent-Type: application/sdp\r\nContent-Length: "
        + QByteArray::number(sdp.size()) + "\r\n\r\n" + sdp;
}

// A connected outgoing call to bob of the given type.
ExtendedCallPtr connectedCall(Engine &e, ExtendedCallTypes type = ExtendedCallTypes::outgoing)
{
    // Places the call, waits for its INVITE, answers it and waits until it is established. It
    // answers the first INVITE in the list, so it works only for the first call of an Engine. A
    // null result means that a step timed out; callers check it with ASSERT_TRUE.
    e.bloc->add(CallTheNumberVoipEvent { QStringLiteral("bob"), QStringLiteral("g1"), type });
    if (!waitFor([&] { return !e.transport->requests("INVITE").isEmpty() && e.state().activeCall; }))
        return nullptr;
    const ExtendedCallPtr call = e.state().activeCall;
    e.receive(answerWithSdp(e.transport->requests("INVITE").first()));
    if (!waitFor([&] { return VoIPBloc::sipCallOf(call.get())->isEstablished(); }))
        return nullptr;
    return call;
}

} // namespace

// The call may be given up only once the far end has accepted the REFER. Until then, and after a
// refusal or silence, the user has to keep it, since hanging up early would lose the caller. The
// rows with a held call also check that it is taken off hold again.
TEST(VoIPBlocUnit, BlindTransferEndsTheCallOnlyWhenTheFarEndTakesTheRefer)
{
    enum class Answer { accepted, refused, silence };
    struct Case {
        const char *name;
        Answer answer;
        bool heldFirst;
    };
    for (const Case &c : { Case { "202", Answer::accepted, false }, Case { "603", Answer::refused, true },
             Case { "no answer", Answer::silence, false }, Case { "no answer, held", Answer::silence, true } }) {
        SCOPED_TRACE(c.name);
        Engine e;
        e.harness.powerDialer.loaded = true;
        e.harness.powerDialer.started = true;
        QList<VoIPPresentationEvent> shown;
        e.bloc->subscribePresentation(
            e.bloc.get(), [&shown](const VoIPPresentationEvent &event) { shown.append(event); });
        // A power dialer call is used so that the journal shows whether the transfer was reported
        // as a success.
        const ExtendedCallPtr call = connectedCall(e, ExtendedCallTypes::powerDialer);
        ASSERT_TRUE(call);
        sip::SipCall *sipCall = VoIPBloc::sipCallOf(call.get());
        if (c.heldFirst) {
            e.bloc->add(HoldCallControlVoipEvent { call->id });
            // Hold is a second INVITE inside the call. The far end answers "recvonly", meaning it
            // only listens now, and the call then counts as held.
            ASSERT_TRUE(waitFor([&] { return e.transport->requests("INVITE").size() == 2; }));
            e.receive(answerWithSdp(e.transport->requests("INVITE").last(), "recvonly"));
            ASSERT_TRUE(waitFor([&] { return sipCall->isOnHold(); }));
        }
        // 1 for a plain call and 2 for one that was held first. The resume is later recognised as
        // exactly one more.
        const qsizetype invitesBefore = e.transport->requests("INVITE").size();
        // Drops what connecting the call wrote, so "status ok" and "callEnded" can only come from
        // the transfer.
        e.harness.powerDialer.journal.clear();

        e.bloc->add(BlindTransferVoipEvent { QStringLiteral("carol") });
        ASSERT_TRUE(waitFor([&] { return !e.transport->requests("REFER").isEmpty(); }));
        const QByteArray refer = e.transport->requests("REFER").first();
        EXPECT_TRUE(refer.contains("Refer-To: <sip:carol@")) << refer.toStdString();
        // Nothing is decided before the answer.
        QCoreApplication::processEvents();
        EXPECT_TRUE(e.transport->requests("BYE").isEmpty());
        EXPECT_TRUE(e.state().calls->contains(call->id));

        switch (c.answer) {
        case Answer::accepted:
            e.receive(replyTo(refer, "202 Accepted"));
            break;
        case Answer::refused:
            e.receive(replyTo(refer, "603 Declined"));
            break;
        case Answer::silence:
            // One millisecond before the limit nothing may be shown; the next one turns silence
            // into a failure.
            e.harness.clock->advance(VoIPBloc::transferAnswerTimeoutMs - 1);
            EXPECT_TRUE(shown.isEmpty());
            e.harness.clock->advance(1);
            break;
        }
        if (c.answer == Answer::accepted) {
            ASSERT_TRUE(waitFor([&] { return !e.transport->requests("BYE").isEmpty(); }));
            EXPECT_TRUE(e.harness.powerDialer.journal.contains(QStringLiteral("status ok")));
            EXPECT_TRUE(shown.isEmpty());
            // The remaining checks describe a failed transfer, in which the call stays, so the
            // accepted row ends here.
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
        ASSERT_TRUE(std::holds_alternative<VoIPPresentationAlert>(shown.first()));
        EXPECT_EQ(std::get<VoIPPresentationAlert>(shown.first()).message,
            QStringLiteral("The call could not be transferred, it stays with you"));
        EXPECT_TRUE(e.transport->requests("BYE").isEmpty());
        EXPECT_TRUE(e.state().calls->contains(call->id));
        EXPECT_FALSE(e.harness.powerDialer.journal.contains(QStringLiteral("status ok")));
        EXPECT_FALSE(e.harness.powerDialer.journal.contains(QStringLiteral("callEnded")));
        // A held call is resumed: a re-INVITE back to sendrecv.
        if (c.heldFirst) {
            ASSERT_TRUE(waitFor([&] { return e.transport->requests("INVITE").size() == invitesBefore + 1; }));
            EXPECT_TRUE(e.transport->requests("INVITE").last().contains("a=sendrecv"));
        } else {
            EXPECT_EQ(e.transport->requests("INVITE").size(), invitesBefore);
        }
        // A late 202 after the failure changes nothing.
        e.receive(replyTo(refer, "202 Accepted"));
        EXPECT_TRUE(e.transport->requests("BYE").isEmpty());
    }
}

// On a working line a restart would cut a conversation, so it is put off until the call ends. Two
// requests made meanwhile add up to one restart.
TEST(VoIPBlocUnit, ReconnectUnderAConnectedCallWaitsUntilTheCallEnds)
{
    Engine e;
    const ExtendedCallPtr call = connectedCall(e);
    ASSERT_TRUE(call);
    // The line is reported as connected first, because the delay applies only while it works. With
    // a dead line the restart happens at once, as the next test shows.
    e.bloc->transportStateChanged(sip::TransportState { sip::TransportStateKind::CONNECTED, std::nullopt });
    ASSERT_TRUE(waitFor([&] { return e.state().kamailioTransportStatus == KamailioTransportStatus::connected; }));
    e.bloc->add(ReconnectVoIPEvent {});
    e.bloc->add(ReconnectVoIPEvent {});
    // A condition that is never true turns waitFor() into a plain pause of 200 ms in which events
    // still run, so a restart that did not wait would show up here.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(e.userAgentsMade, 1);
    EXPECT_TRUE(e.transport->requests("BYE").isEmpty());
    EXPECT_TRUE(e.state().calls->contains(call->id));

    // The call ends: the restart follows, once.
    e.bloc->add(EndCallControlVoIPEvent { call->id, false });
    ASSERT_TRUE(waitFor([&] { return !e.transport->requests("BYE").isEmpty(); }));
    e.receive(replyTo(e.transport->requests("BYE").first(), "200 OK"));
    ASSERT_TRUE(waitFor([&] { return e.userAgentsMade == 2; }, 5000));
    // The pause is longer than the two seconds a stopping user agent gets at most, so a second
    // restart would be counted before the check.
    waitFor([] { return false; }, 2500);
    EXPECT_EQ(e.userAgentsMade, 2);
}

// Covers the two situations in which waiting would gain nothing: there is no call, or the
// connected call runs over a line that is already lost. In the second the call is ended on this
// side, because the far end cannot be reached to finish it.
TEST(VoIPBlocUnit, ReconnectWhileTheLineIsDownRestartsAtOnceAndASecondOneMeanwhileIsDropped)
{
    struct Case {
        const char *name;
        bool connectedCall;
    };
    for (const Case &c : { Case { "no call", false }, Case { "a connected call over a dead line", true } }) {
        SCOPED_TRACE(c.name);
        Engine e;
        ExtendedCallPtr call;
        if (c.connectedCall) {
            call = connectedCall(e);
            ASSERT_TRUE(call);
            e.bloc->transportStateChanged(sip::TransportState {
                sip::TransportStateKind::DISCONNECTED, sip::ErrorCause { 0, QStringLiteral("connection lost") } });
            ASSERT_TRUE(
                waitFor([&] { return e.state().kamailioTransportStatus == KamailioTransportStatus::disconnected; }));
        }
        // Saved so that the wait below can tell the new transport from the old one, which may
        // still be finishing.
        ScriptedTransport *old = e.transport;
        // An unanswered REGISTER keeps the old user agent stopping for a while.
        e.bloc->add(ReconnectVoIPEvent {});
        // The first restart is still under way, so this one must not queue another; the count has
        // to stay at 2.
        e.bloc->add(ReconnectVoIPEvent {});
        ASSERT_TRUE(waitFor([&] { return e.state().calls->isEmpty(); }));
        if (call)
            EXPECT_EQ(call->extendedStatus, ExtendedCallStatuses::ended);
        ASSERT_TRUE(waitFor([&] { return e.userAgentsMade == 2 && e.transport != old; }, 5000));
        waitFor([] { return false; }, 2500);
        EXPECT_EQ(e.userAgentsMade, 2);
    }
}

// Checks the rules for listening in: the channel id has to be usable, one such call may exist at a
// time, and an ordinary call takes its place. Errors are collected through the presentation
// events.
TEST(VoIPBlocUnit, ListenInLinkPlacesOneCallToTheSpyChannel)
{
    Engine e;
    QList<VoIPError> errors;
    e.bloc->subscribePresentation(e.bloc.get(), [&errors](const VoIPPresentationEvent &event) {
        if (const auto *error = std::get_if<VoIPPresentationError>(&event))
            errors.append(error->error);
    });
    // "abc" is turned down as a channel id before any request goes out, while "1650.77" below is
    // accepted.
    e.bloc->add(voip_internal::SpyCallTheNumberVoipEvent {
        QStringLiteral("0441112233"), QStringLiteral("abc"), ExtendedCallTypes::deepLinkSpy, QStringLiteral("g7") });
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QList<VoIPError> { VoIPError::connectToSpyError });
    EXPECT_TRUE(e.transport->requests("INVITE").isEmpty());

    e.bloc->add(voip_internal::SpyCallTheNumberVoipEvent { QStringLiteral("0441112233"), QStringLiteral("1650.77"),
        ExtendedCallTypes::deepLinkSpy, QStringLiteral("g7") });
    ASSERT_TRUE(waitFor([&] { return !e.transport->requests("INVITE").isEmpty() && e.state().getSpyCall(); }));
    const QByteArray sent = e.transport->requests("INVITE").first();
    // The address dialled is a fixed service name, and the X-spy-unique header tells the server
    // which call to join. The record still shows 0441112233, the number being listened to.
    EXPECT_TRUE(sent.startsWith("INVITE sip:spychannel@")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("X-spy-unique: 1650.77\r\n")) << sent.toStdString();
    const ExtendedCallPtr spy = e.state().getSpyCall();
    EXPECT_EQ(spy->number, QStringLiteral("0441112233"));
    EXPECT_EQ(spy->clientId, QStringLiteral("g7"));

    // The first listen-in call is still there, so this one ends in an error and the number of
    // INVITEs stays at one.
    e.bloc->add(voip_internal::SpyCallTheNumberVoipEvent {
        QStringLiteral("0441112233"), QStringLiteral("1650.78"), ExtendedCallTypes::deepLinkSpy, std::nullopt });
    ASSERT_TRUE(waitFor([&] { return errors.size() == 2; }));
    EXPECT_EQ(errors.last(), VoIPError::spyCallExistError);
    EXPECT_EQ(e.transport->requests("INVITE").size(), 1);

    // Calling a number ends the listen-in call first.
    e.receive(replyTo(sent, "180 Ringing"));
    e.bloc->add(CallTheNumberVoipEvent { QStringLiteral("bob"), QString(), ExtendedCallTypes::outgoing });
    EXPECT_TRUE(waitFor([&] { return !e.transport->requests("CANCEL").isEmpty(); }));
}

// An attended transfer joins two calls. If the id of the other one is unknown, nothing may be sent
// and the current call has to stay as it was.
TEST(VoIPBlocUnit, AttendedTransferWithoutItsHeldLegSendsNothing)
{
    Engine e;
    const ExtendedCallPtr call = connectedCall(e);
    ASSERT_TRUE(call);
    int states = 0;
    // Counts state updates from here on, after the call is connected, so zero at the end means
    // that the failed transfer did not even publish a new state.
    e.bloc->subscribe(e.bloc.get(), [&states](const VoIPState &) { ++states; });
    e.bloc->add(AttendedTransferTheNumberVoipEvent { QStringLiteral("no-such-call") });
    waitFor([] { return false; }, 100);
    EXPECT_TRUE(e.transport->requests("REFER").isEmpty());
    EXPECT_TRUE(e.transport->requests("BYE").isEmpty());
    EXPECT_EQ(states, 0);
    EXPECT_TRUE(e.state().calls->contains(call->id));
}

// Every way of answering plays the far end: the ringing bar makes the ringing
// call active before it answers (the call that was active before it is then
// the ringing call itself), the notification and the hotkey only answer.
TEST(VoIPBlocUnit, EveryAnswerPathKeepsTheFarEndAudible)
{
    struct Path {
        const char *name;
        bool changeActiveFirst;
    };
    // The flag selects both steps below: whether the call is made active first, and the second
    // value of the accept event. The ringing call is already the active one in both rows, as the
    // wait for it shows.
    for (const Path &path : { Path { "ringing bar", true }, Path { "notification or hotkey", false } }) {
        SCOPED_TRACE(path.name);
        Engine e;
        // Set before the INVITE arrives, since the media session is created when the offer is
        // handled.
        e.media.prepareAnswers = true;
        e.receive(inviteWithOffer("c1", "bob", { "X-Uniqueid: u-1" }));
        ASSERT_TRUE(waitFor([&] {
            return e.state().activeCall && e.state().activeCall->id == QStringLiteral("u-1")
                && e.state().activeCall->extendedStatus == ExtendedCallStatuses::connecting;
        }));
        ASSERT_FALSE(e.media.sessions.isEmpty());
        if (path.changeActiveFirst)
            e.bloc->add(ChangeActiveControlVoipEvent { QStringLiteral("u-1"), true });
        e.bloc->add(AcceptCallControlVoIPEvent { QStringLiteral("u-1"), path.changeActiveFirst });
        ASSERT_TRUE(waitFor([&] { return e.transport->repliesFor("c1").contains("SIP/2.0 200 OK"); }))
            << e.transport->repliesFor("c1").join(',').toStdString();
        // Every event the answer queued has run.
        waitFor([] { return false; }, 200);
        // QPointer turns null if the session is destroyed, so a session that went away fails the
        // check instead of being read after its end.
        const QPointer<sip::StaticMediaSession> media = e.media.sessions.last();
        ASSERT_TRUE(media);
        EXPECT_TRUE(media->remoteAudioEnabled());
        // No re-INVITE put the answered call on hold.
        EXPECT_TRUE(e.transport->requests("INVITE").isEmpty());
    }
}

// Ending a call that is not the active one, with another call left, tells the
// power dialer nothing: it hears only of the call it waits for.
TEST(VoIPBlocUnit, AnEndedCallThatWasNotActiveIsNotToldToThePowerDialer)
{
    Engine e;
    e.harness.powerDialer.started = true;
    e.harness.powerDialer.loaded = true;
    e.bloc->add(CallTheNumberVoipEvent { QStringLiteral("380671234567"), QString(), ExtendedCallTypes::powerDialer });
    ASSERT_TRUE(waitFor([&] { return e.transport->requests("INVITE").size() == 1; }));
    // Kept so that the later 480 answers the dialer's call and not the one placed by hand, which
    // sends its own INVITE.
    const QByteArray first = e.transport->requests("INVITE").first();
    ASSERT_TRUE(waitFor([&] { return e.state().activeCall != nullptr; }));
    const ExtendedCallPtr dialerCall = e.state().activeCall;
    e.receive(replyTo(first, "180 Ringing"));
    // A call placed by hand becomes the active one.
    e.bloc->add(CallTheNumberVoipEvent { QStringLiteral("1003"), QString(), ExtendedCallTypes::outgoing });
    ASSERT_TRUE(waitFor([&] { return e.transport->requests("INVITE").size() == 2; }));
    // The dialer's call has to have lost its active place before it ends, because that is the
    // situation under test.
    ASSERT_TRUE(waitFor([&] { return e.state().activeCall && e.state().activeCall != dialerCall; }));
    // Clears the entries made so far, among them the pause that a call placed by hand causes, so
    // that only the effect of the 480 remains.
    e.harness.powerDialer.journal.clear();

    e.receive(replyTo(first, "480 Temporarily Unavailable"));
    ASSERT_TRUE(waitFor([&] { return e.state().calls->size() == 1; }));
    // Reports to the dialer may come with a delay, so the clock runs on before the journal is
    // found to be empty of them.
    e.harness.clock->advance(5000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.harness.powerDialer.journal.filter(QStringLiteral("status")).isEmpty())
        << e.harness.powerDialer.journal.join(u',').toStdString();
    EXPECT_FALSE(e.harness.powerDialer.journal.contains(QStringLiteral("callEnded")));
}
