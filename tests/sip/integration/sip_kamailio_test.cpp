// Our user agent (over WSS, in the product's settings form) against a real
// Kamailio, with telvana-sip (over TCP) as the far end.

#include "sip/refer_subscriber.h"
#include "sip_test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana::sip;
using namespace telvana::sip::test;

namespace
{

// Far-end script step that stands ahead of any step that places or waits for a call, since the
// proxy can only route to or from a user who is registered.
const QString kAwaitCall = QStringLiteral("await-registered");

// Runs the control script through bash and blocks until it exits. QProcess::execute returns a
// negative value when the program can't be started or crashes, so those cases also give false. No
// events are handled in this thread meanwhile, so a test sees the effect on its connection only in
// the waitUntil that follows.
bool kamailio(const QString &action)
{
    return QProcess::execute(
               QStringLiteral("bash"), { QStringLiteral(SIP_KAMAILIO_CTL), action, QStringLiteral(SIP_KAMAILIO_RUN) })
        == 0;
}

// Places a call from our user agent and waits until it is confirmed.
SipCallPtr callAndConfirm(TestUa &a, const QString &target)
{
    SipCallPtr call = a.ua.call(target, true, a.ua.defaultCallOptions(true));
    // An ended call also stops the wait, so a refused call fails at once instead of after 10 s.
    // The result is dropped and the call is returned either way, so callers that need a live call
    // must check isEstablished() themselves.
    waitUntil([&] { return a.recorder.has(call, CallStateKind::CONFIRMED) || call->isEnded(); }, 10000);
    return call;
}

// Waits for an incoming call from `user` and answers it.
SipCallPtr answerIncoming(TestUa &a, const QString &user)
{
    SipCallPtr incoming;
    // Polls the recorder instead of a signal, so a call that arrived before this function was
    // entered is found too. The user and status tests skip calls from other far ends and calls
    // already answered; if several match, the last one seen wins.
    waitUntil(
        [&] {
            for (const SipCallPtr &call : a.recorder.callsSeen())
                if (call->direction() == CallDirection::INCOMING && call->remoteUser() == user && !call->isEnded()
                    && call->status() == SipCall::Status::WaitingForAnswer)
                    incoming = call;
            return incoming != nullptr;
        },
        10000);
    // Null tells the caller that no matching call came in time; tests must assert on it before
    // using the pointer.
    if (!incoming)
        return nullptr;
    incoming->answer(a.ua.defaultCallOptions(true));
    // The call is returned even if CONFIRMED never arrives, so a non-null result proves only that
    // it was answered, not that it is established.
    waitUntil([&] { return a.recorder.has(incoming, CallStateKind::CONFIRMED); }, 10000);
    return incoming;
}

} // namespace

// Runs three accounts through a fresh TestUa each, so the recorder starts empty and its last
// registration entry belongs to the case at hand. The first 401 is only the digest challenge,
// which a good password meets as well; the code checked here is that of the reported outcome.
TEST(SipKamailio, RegistersAndReportsTheCauseOfAFailure)
{
    const struct {
        const char *user;
        const char *password;
        RegistrationStateKind expected;
        int code;
    } cases[] = {
        { "alice", "alicepw", RegistrationStateKind::REGISTERED, 200 },
        { "alice", "wrong", RegistrationStateKind::REGISTRATION_FAILED, 401 },
        { "conflict", "conflictpw", RegistrationStateKind::REGISTRATION_FAILED, 409 },
    };
    for (const auto &c : cases) {
        TestUa a(productSettings(QString::fromLatin1(c.user), QString::fromLatin1(c.password)));
        a.ua.start(a.settings);
        // Waits for any registration event, not for success, so that the failing cases end the
        // wait just as quickly as the good one.
        ASSERT_TRUE(waitUntil([&] { return !a.recorder.registrations.isEmpty(); }, 10000)) << c.user << c.password;
        const RegistrationState state = a.recorder.registrations.last();
        EXPECT_EQ(state.state, c.expected) << c.password;
        // Must be an ASSERT: the cause is dereferenced on the next line.
        ASSERT_TRUE(state.cause);
        EXPECT_EQ(state.cause->code, c.code) << c.password;
        EXPECT_EQ(a.ua.isRegistered(), c.expected == RegistrationStateKind::REGISTERED);
        // The REGISTER carries the product's contact form.
        const QByteArray reg = a.sent("REGISTER").value(0);
        // value(0) gives an empty array when no REGISTER was sent, so these checks then fail
        // cleanly instead of indexing past the end.
        EXPECT_TRUE(reg.contains("REGISTER sip:localhost:5071 SIP/2.0"));
        EXPECT_TRUE(reg.contains(
            "Contact: <sip:" + QByteArray(c.user) + "@localhost:5071;transport=ws;port=5071>;expires=600"));
    }
}

// The first REGISTERED comes from startAndRegister(), so a count of two means that one refresh
// succeeded. The clock starts after the first, and the refresh has to arrive within the 10 s
// grant; a later one would leave a gap in which alice can't be reached.
TEST(SipKamailio, RefreshesBeforeTheGrantedExpiryRunsOut)
{
    // The registrar grants at most 10 s.
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return a.recorder.count(RegistrationStateKind::REGISTERED) >= 2; }, 10000));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(a.ua.isRegistered());
    // A refresh that failed and was then repaired by a new registration would still reach a count
    // of two; this rules that out.
    EXPECT_EQ(a.recorder.count(RegistrationStateKind::REGISTRATION_FAILED), 0);
    // The refresh reused the challenge: no second 401 round trip.
    EXPECT_EQ(a.received("SIP/2.0 401").size(), 1);
}

// Checks the withdrawal from both sides: the messages alice writes, then what the registrar does
// with a call to her. The order matters, because bob may only call once the withdrawal is
// complete.
TEST(SipKamailio, StopWithdrawsTheRegistrationAndClosesByLocal)
{
    {
        // The inner scope destroys alice's user agent before bob starts, so nothing of hers is
        // left to answer his call or register again.
        TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
        ASSERT_TRUE(a.startAndRegister());
        a.ua.stop();
        // stop() only begins the shutdown: the REGISTER with zero expiry has to go out before the
        // connection closes, so isStarted() is polled until it turns false.
        ASSERT_TRUE(waitUntil([&] { return !a.ua.isStarted(); }, 5000));
        const QList<QByteArray> registers = a.sent("REGISTER");
        ASSERT_GE(registers.size(), 2);
        // The zero expiry is expected in both places, the Expires header and the Contact
        // parameter.
        EXPECT_TRUE(registers.last().contains("Expires: 0\r\n"));
        EXPECT_TRUE(registers.last().contains(";expires=0"));
        EXPECT_EQ(a.recorder.registrations.last().state, RegistrationStateKind::UNREGISTERED);
        ASSERT_FALSE(a.recorder.transports.isEmpty());
        EXPECT_EQ(a.recorder.transports.last().state, TransportStateKind::DISCONNECTED);
        // This reason separates a close we asked for from a lost connection; the restart test
        // checks that a lost one doesn't carry it.
        EXPECT_EQ(a.recorder.transports.last().cause->reason, QStringLiteral("close by local"));
    }
    // alice is gone from the registrar: a call to her finds no one.
    FarEnd bob(QStringLiteral("bob"),
        { kAwaitCall, QStringLiteral("call=alice"), QStringLiteral("await=FAILED"), QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 OUTGOING FAILED remote 404"))) << bob.output().toStdString();
}

TEST(SipKamailio, OutgoingCallIsAnsweredAcknowledgedAndHungUp)
{
    // Bob is started and seen to be registered before alice calls; otherwise the proxy could find
    // no contact for him and the call would fail.
    FarEnd bob(QStringLiteral("bob"),
        { QStringLiteral("--auto-answer"), QStringLiteral("300"), kAwaitCall, QStringLiteral("await-incoming"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^registration REGISTERED")));
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    SipCallPtr call = callAndConfirm(a, QStringLiteral("bob"));
    // On an outgoing call STREAM follows CONFIRMED, and callAndConfirm() returns at CONFIRMED.
    // Without this wait the full list compared below could lack its last entry.
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(call, CallStateKind::STREAM); }, 5000));
    // The exact order is compared, so a state that is missing, repeated or early fails the test.
    // The answering side has a different order, with STREAM ahead of CONFIRMED.
    const QList<CallStateKind> expected { CallStateKind::CALL_INITIATION, CallStateKind::CONNECTING,
        CallStateKind::PROGRESS, CallStateKind::ACCEPTED, CallStateKind::CONFIRMED, CallStateKind::STREAM };
    EXPECT_EQ(a.recorder.statesOf(call), expected);
    EXPECT_EQ(a.recorder.last(call, CallStateKind::PROGRESS)->cause->code, 180);
    EXPECT_EQ(a.recorder.last(call, CallStateKind::PROGRESS)->originator, Originator::remote);
    EXPECT_EQ(call->directionName(), QStringLiteral("OUTGOING"));
    EXPECT_EQ(call->remoteUser(), QStringLiteral("bob"));
    // The proxy challenged the INVITE (407) and the retry carried credentials.
    EXPECT_EQ(a.received("SIP/2.0 407").size(), 1);
    // The second INVITE is the authorised retry of the first, not a second call: the recorder
    // still shows a single CALL_INITIATION.
    ASSERT_EQ(a.sent("INVITE").size(), 2);
    EXPECT_TRUE(a.sent("INVITE").last().contains("Proxy-Authorization: Digest username=\"alice\""));
    EXPECT_EQ(a.sent("ACK").size(), 2); // one for the 407, one for the 200
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 INCOMING CONFIRMED remote")));
    ASSERT_TRUE(bob.hasLine(QStringLiteral("^call 1 INCOMING STREAM")));
    // A proxy passes the Call-ID on unchanged, so equal values prove that both ends speak of the
    // same dialog.
    EXPECT_EQ(bob.capture(QStringLiteral("^dialog 1 call-id=(\\S+)")), call->callId());

    call->terminate();
    // No wait comes before this: ENDED is expected to be recorded by the time terminate() returns,
    // without waiting for the answer to the BYE.
    EXPECT_EQ(a.recorder.last(call, CallStateKind::ENDED)->originator, Originator::local);
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 INCOMING ENDED remote")));
    EXPECT_TRUE(bob.waitForExit()) << bob.output().toStdString();
}

// Here alice registers first, because bob's script calls her as soon as his own registration is
// through. It then hangs up by itself 300 ms after CONFIRMED, so the test only answers and
// watches.
TEST(SipKamailio, IncomingCallIsAnsweredWithItsHeadersAndEndedByTheFarEnd)
{
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    FarEnd bob(QStringLiteral("bob"),
        { QStringLiteral("--header"), QStringLiteral("X-Uniqueid: 1700000000.77"), kAwaitCall,
            QStringLiteral("call=alice"), QStringLiteral("await=CONFIRMED"), QStringLiteral("wait=300"),
            QStringLiteral("hangup"), QStringLiteral("wait=200"), QStringLiteral("quit") });
    SipCallPtr call = answerIncoming(a, QStringLiteral("bob"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->directionName(), QStringLiteral("INCOMING"));
    EXPECT_EQ(call->headerValue(QStringLiteral("X-Uniqueid")), QStringLiteral("1700000000.77"));
    // A header that the INVITE lacks gives an empty optional, which is distinct from a header with
    // an empty value.
    EXPECT_FALSE(call->headerValue(QStringLiteral("X-G-Clientid")).has_value());
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(call, CallStateKind::ENDED); }, 10000));
    // On the answering side media starts with our 200, while CONFIRMED has to wait for the
    // caller's ACK. That is why STREAM comes first here and why CONFIRMED has the remote side as
    // its originator.
    const QList<CallStateKind> expected { CallStateKind::CALL_INITIATION, CallStateKind::PROGRESS,
        CallStateKind::ACCEPTED, CallStateKind::STREAM, CallStateKind::CONFIRMED, CallStateKind::ENDED };
    EXPECT_EQ(a.recorder.statesOf(call), expected);
    EXPECT_EQ(a.recorder.last(call, CallStateKind::CONFIRMED)->originator, Originator::remote);
    EXPECT_EQ(a.recorder.last(call, CallStateKind::ENDED)->originator, Originator::remote);
}

TEST(SipKamailio, CancelWhileRinging)
{
    // Bob has no --auto-answer, so the call stays ringing until it is cancelled.
    FarEnd bob(QStringLiteral("bob"),
        { kAwaitCall, QStringLiteral("await-incoming"), QStringLiteral("await=FAILED"), QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^registration REGISTERED")));
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    SipCallPtr call = a.ua.call(QStringLiteral("bob"), true, a.ua.defaultCallOptions(true));
    // SIP allows a CANCEL only after a provisional response, so terminating before PROGRESS would
    // not test the plain CANCEL path.
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(call, CallStateKind::PROGRESS); }, 10000));
    call->terminate();
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(call, CallStateKind::FAILED); }, 10000));
    const CallState failed = *a.recorder.last(call, CallStateKind::FAILED);
    // The 487 arrives from the other side, yet the originator is local, because it is the result
    // of our own CANCEL. Compare the busy test, where the far end's refusal counts as remote.
    EXPECT_EQ(failed.originator, Originator::local);
    EXPECT_EQ(failed.cause->code, 487);
    EXPECT_EQ(a.sent("CANCEL").size(), 1);
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 INCOMING FAILED remote 487")));
}

TEST(SipKamailio, BusyReachesTheCallerAsFailedByRemote)
{
    FarEnd bob(QStringLiteral("bob"),
        { QStringLiteral("--auto-reject"), QStringLiteral("486"), kAwaitCall, QStringLiteral("await-incoming"),
            QStringLiteral("await=FAILED"), QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^registration REGISTERED")));
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    SipCallPtr call = a.ua.call(QStringLiteral("bob"), true, a.ua.defaultCallOptions(true));
    // Doesn't use callAndConfirm(), since this call is meant to fail; FAILED is the state to wait
    // for.
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(call, CallStateKind::FAILED); }, 10000));
    const CallState failed = *a.recorder.last(call, CallStateKind::FAILED);
    EXPECT_EQ(failed.originator, Originator::remote);
    EXPECT_EQ(failed.cause->code, 486);
    EXPECT_EQ(failed.cause->reason, QStringLiteral("Busy Here"));
    // The same refusal seen from bob's side is local: the originator names who ended the call from
    // each user agent's own viewpoint.
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 INCOMING FAILED local 486")));
}

// Takes one call through hold and resume, waiting at each step for our own state and then for
// bob's. A second re-INVITE sent while the first is pending would collide with it, so unhold()
// comes only after HOLD was reported.
TEST(SipKamailio, HoldAndResumeByReInviteWithDirections)
{
    FarEnd bob(QStringLiteral("bob"),
        { QStringLiteral("--auto-answer"), QStringLiteral("0"), kAwaitCall, QStringLiteral("await-incoming"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^registration REGISTERED")));
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    SipCallPtr call = callAndConfirm(a, QStringLiteral("bob"));
    ASSERT_TRUE(call->isEstablished());
    // A true result says only that the request was taken up; the hold counts once the HOLD state
    // is recorded.
    ASSERT_TRUE(call->hold());
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(call, CallStateKind::HOLD); }, 10000));
    EXPECT_TRUE(call->isOnHold());
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 INCOMING HOLD remote")));
    ASSERT_TRUE(call->unhold());
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(call, CallStateKind::UNHOLD); }, 10000));
    EXPECT_FALSE(call->isOnHold());
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 INCOMING UNHOLD remote")));
    // Directions on the wire: our offers, the far end's answers.
    const QList<QByteArray> invites = a.sent("INVITE");
    ASSERT_EQ(invites.size(), 4); // challenged, authorised, hold, resume
    // Index 2 is the hold offer, since the challenged INVITE and its authorised retry take 0 and
    // 1.
    EXPECT_TRUE(invites[2].contains("a=sendonly"));
    EXPECT_TRUE(invites[3].contains("a=sendrecv"));
    QList<QByteArray> okAnswers;
    // REGISTER and other requests get a 200 too. The method ends the CSeq line, so " INVITE\r\n"
    // picks out the answers to an INVITE.
    for (const QByteArray &r : a.received("SIP/2.0 200"))
        if (r.contains(" INVITE\r\n"))
            okAnswers.append(r);
    // One fewer than the INVITEs, because the first was answered with a 407. The indexes are
    // therefore shifted by one: the answer to invites[2] is okAnswers[1], and the answer to
    // invites[3] is okAnswers[2].
    ASSERT_EQ(okAnswers.size(), 3);
    EXPECT_TRUE(okAnswers[1].contains("a=recvonly"));
    EXPECT_TRUE(okAnswers[2].contains("a=sendrecv"));
    // Mute and DTMF act on the media session.
    call->mute();
    EXPECT_TRUE(call->isMuted());
    EXPECT_TRUE(call->mediaSession()->isMuted());
    EXPECT_TRUE(call->sendDtmf(QStringLiteral("12#")));
    // The cast relies on the test user agent creating StaticMediaSession objects; with another
    // media session type it would be undefined behaviour.
    EXPECT_EQ(static_cast<StaticMediaSession *>(call->mediaSession())->sentDtmf(), QStringLiteral("12#"));
    // Characters that are not tones raise SipError instead of returning false.
    EXPECT_THROW(call->sendDtmf(QStringLiteral("1\r\n")), SipError);
    call->terminate();
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 INCOMING ENDED remote")));
}

TEST(SipKamailio, BlindTransferMovesTheFarEndToTheTarget)
{
    // The long wait keeps both far ends running after their part is done, so their output can
    // still be matched and the transferred call stays up. They end with their FarEnd objects, not
    // by a script step.
    FarEnd bob(QStringLiteral("bob"),
        { QStringLiteral("--auto-answer"), QStringLiteral("0"), kAwaitCall, QStringLiteral("wait=60000") });
    FarEnd carol(QStringLiteral("carol"),
        { QStringLiteral("--auto-answer"), QStringLiteral("200"), kAwaitCall, QStringLiteral("wait=60000") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^registration REGISTERED")));
    ASSERT_TRUE(carol.waitForLine(QStringLiteral("^registration REGISTERED")));
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    SipCallPtr call = callAndConfirm(a, QStringLiteral("bob"));
    ASSERT_TRUE(call->isEstablished());
    bool accepted = false;
    std::optional<int> finalCode;
    // The signals are connected after refer() returns, which works because the far end's response
    // can only be read once waitUntil lets events run.
    ReferSubscriber *subscriber = call->refer(QStringLiteral("carol"));
    QObject::connect(subscriber, &ReferSubscriber::accepted, [&] { accepted = true; });
    QObject::connect(subscriber, &ReferSubscriber::succeeded, [&](int code, const QString &) { finalCode = code; });
    QObject::connect(subscriber, &ReferSubscriber::failed, [&](int code, const QString &) { finalCode = code; });
    // Our leg must stay up until the REFER is accepted, since the request travels inside that
    // dialog.
    ASSERT_TRUE(waitUntil([&] { return accepted; }, 10000));
    // As the product does: end our leg at once after the REFER.
    call->terminate();
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 INCOMING REFER remote.*target=sip:carol@localhost")));
    ASSERT_TRUE(carol.waitForLine(QStringLiteral("^call 1 INCOMING CONFIRMED remote")));
    EXPECT_TRUE(carol.hasLine(QStringLiteral("^incoming 1 from=bob")));
    // Bob numbers his calls from his own side: call 1 is the one with alice, call 2 the one he
    // places to carol because of the REFER.
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 2 OUTGOING CONFIRMED")));
    const QByteArray refer = a.sent("REFER").value(0);
    EXPECT_TRUE(refer.contains("Refer-To: <sip:carol@localhost:5071>"));
}

// Attended transfer: alice holds a call with bob and talks to carol; the leg
// directions decide which leg carries the REFER and which dialog is replaced.
class SipKamailioAttended : public ::testing::TestWithParam<std::tuple<bool, bool>>
{
};

// Builds two calls in the directions given by the parameters, holds the first, then sends a REFER
// on one leg that names the other leg's dialog. The carrier's far end calls the replaced leg's far
// end, which takes that call in place of the one with alice.
TEST_P(SipKamailioAttended, ReferWithReplacesJoinsTheTwoFarEnds)
{
    const auto [heldOutgoing, activeOutgoing] = GetParam();
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    // A far end either calls alice or waits to be called, and answers after 100 ms in both cases,
    // because the transfer can bring it a new incoming call.
    auto farEndArgs = [](bool callsAlice) {
        QStringList args { QStringLiteral("--auto-answer"), QStringLiteral("100"), kAwaitCall };
        if (callsAlice)
            args << QStringLiteral("call=alice");
        args << QStringLiteral("wait=60000");
        return args;
    };
    FarEnd bob(QStringLiteral("bob"), farEndArgs(!heldOutgoing));
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^registration REGISTERED")));
    SipCallPtr held
        = heldOutgoing ? callAndConfirm(a, QStringLiteral("bob")) : answerIncoming(a, QStringLiteral("bob"));
    // The null check comes first because answerIncoming() returns null when no call arrives.
    ASSERT_TRUE(held && held->isEstablished());
    ASSERT_TRUE(held->hold());
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(held, CallStateKind::HOLD); }, 10000));
    // Carol is started only after the first call is on hold, because her script may call alice
    // straight away.
    FarEnd carol(QStringLiteral("carol"), farEndArgs(!activeOutgoing));
    ASSERT_TRUE(carol.waitForLine(QStringLiteral("^registration REGISTERED")));
    SipCallPtr active
        = activeOutgoing ? callAndConfirm(a, QStringLiteral("carol")) : answerIncoming(a, QStringLiteral("carol"));
    ASSERT_TRUE(active && active->isEstablished());

    // The product's choice of legs.
    const bool replaceActive = activeOutgoing; // the replaced dialog is an outgoing leg whenever there is one
    SipCallPtr carrier = replaceActive ? held : active;
    SipCallPtr replaced = replaceActive ? active : held;
    if (!heldOutgoing && !activeOutgoing) {
        carrier = active;
        replaced = held;
    }
    const bool replacedOutgoing = replaced->direction() == CallDirection::OUTGOING;
    // The From tag belongs to whoever placed the call. On an outgoing leg our tag is therefore the
    // From tag, on an incoming one the To tag. The swap makes fromTag our own tag and toTag the
    // far end's in both directions, which the two checks below confirm.
    const ReplacesTarget replaces { replaced->callId(), replacedOutgoing ? replaced->fromTag() : replaced->toTag(),
        replacedOutgoing ? replaced->toTag() : replaced->fromTag() };
    EXPECT_EQ(replaces.fromTag, replaced->localTag());
    EXPECT_EQ(replaces.toTag, replaced->remoteTag());
    const QString target = replaced->remoteUser();
    const QString carrierUser = carrier->remoteUser();
    FarEnd &replacedFarEnd = target == QLatin1String("bob") ? bob : carol;

    bool accepted = false;
    bool succeeded = false;
    // The target is the far end of the replaced leg, while Referred-By names the far end that
    // receives the REFER.
    ReferSubscriber *subscriber
        = carrier->refer(target, replaces, { QStringLiteral("Referred-By:<sip:%1@localhost>").arg(carrierUser) });
    QObject::connect(subscriber, &ReferSubscriber::accepted, [&] { accepted = true; });
    QObject::connect(subscriber, &ReferSubscriber::succeeded, [&](int, const QString &) { succeeded = true; });
    ASSERT_TRUE(waitUntil([&] { return accepted; }, 10000));
    // Allows more time than acceptance did, as success is reported only after the carrier's far
    // end has set up its new call.
    ASSERT_TRUE(waitUntil([&] { return succeeded; }, 15000)) << replacedFarEnd.output().toStdString();
    // The far end of the replaced leg took the new call and dropped ours.
    ASSERT_TRUE(replacedFarEnd.waitForLine(QStringLiteral("^incoming \\d+ from=%1").arg(carrierUser)));
    // The test never terminates the replaced leg itself, so its end has to come from the far end,
    // as the originator check requires.
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(replaced, CallStateKind::ENDED); }, 10000));
    EXPECT_EQ(a.recorder.last(replaced, CallStateKind::ENDED)->originator, Originator::remote);
    const QByteArray refer = a.sent("REFER").value(0);
    // Replaces travels as a header inside the Refer-To URI, so its semicolons and equals signs
    // must be escaped or they would be read as part of the URI. The to-tag is the tag of the far
    // end that receives the new call, the from-tag is ours.
    const QByteArray encoded = percentEncode(
        replaced->callId().toUtf8() + ";to-tag=" + replaces.toTag.toUtf8() + ";from-tag=" + replaces.fromTag.toUtf8(),
        "-_.!~*'()");
    EXPECT_TRUE(refer.contains("?Replaces=" + encoded + ">")) << refer.toStdString();
    EXPECT_TRUE(refer.contains("Referred-By: <sip:" + carrierUser.toUtf8() + "@localhost>"));
    carrier->terminate();
}

// Two booleans combined give four runs, one for each pairing of leg directions.
INSTANTIATE_TEST_SUITE_P(Directions, SipKamailioAttended, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// The spy account doesn't answer, so the header is checked while the call is still being set up
// and terminate() gives it up before it is established.
TEST(SipKamailio, ListenInCallCarriesTheSpyHeader)
{
    FarEnd spy(QStringLiteral("spychannel"),
        { QStringLiteral("--print-header"), QStringLiteral("X-spy-unique"), kAwaitCall, QStringLiteral("wait=60000") });
    ASSERT_TRUE(spy.waitForLine(QStringLiteral("^registration REGISTERED")));
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    CallOptions options = a.ua.defaultCallOptions(true);
    options.extraHeaders = { QStringLiteral("X-spy-unique: 1700000000.55") };
    SipCallPtr call = a.ua.call(QStringLiteral("spychannel"), true, options);
    // The closing $ makes sure that nothing was added to the value on its way.
    ASSERT_TRUE(spy.waitForLine(QStringLiteral("^header 1 X-spy-unique: 1700000000.55$")));
    call->terminate();
    // A value that would open a new header line is refused before anything is sent.
    options.extraHeaders = { QStringLiteral("X-spy-unique: 1\r\nX-Injected: yes") };
    EXPECT_THROW(a.ua.call(QStringLiteral("spychannel"), true, options), SipError);
    // The target goes into the request line and headers as well, so a line break in it has to be
    // refused in the same way.
    EXPECT_THROW(a.ua.call(QStringLiteral("spy\nchannel"), true, a.ua.defaultCallOptions()), SipError);
}

TEST(SipKamailio, StopEndsEveryLiveCallAsLocal)
{
    FarEnd bob(QStringLiteral("bob"),
        { QStringLiteral("--auto-answer"), QStringLiteral("0"), kAwaitCall, QStringLiteral("await-incoming"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^registration REGISTERED")));
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    SipCallPtr call = callAndConfirm(a, QStringLiteral("bob"));
    ASSERT_TRUE(call->isEstablished());
    a.ua.stop();
    // Checked without a wait: stop() has to end its calls before it returns, although closing the
    // connection takes longer.
    ASSERT_TRUE(a.recorder.has(call, CallStateKind::ENDED));
    EXPECT_EQ(a.recorder.last(call, CallStateKind::ENDED)->originator, Originator::local);
    EXPECT_TRUE(a.ua.calls().isEmpty());
    ASSERT_TRUE(bob.waitForLine(QStringLiteral("^call 1 INCOMING ENDED remote")));
    // Terminating a call that has already ended throws, so code that holds a SipCallPtr across
    // stop() must check isEnded() first.
    EXPECT_THROW(call->terminate(), SipError);
}

TEST(SipKamailio, RecoversTheConnectionAndRegistersAgainAfterAServerRestart)
{
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    // The recorder's counts only grow, so the new registration is recognised by a count above this
    // one, not by a fixed number.
    const int registeredBefore = a.recorder.count(RegistrationStateKind::REGISTERED);
    ASSERT_TRUE(kamailio(QStringLiteral("restart")));
    // The drop must be seen before waiting for recovery, so that the clock below measures from the
    // loss of the connection.
    ASSERT_TRUE(waitUntil(
        [&] {
            return !a.recorder.transports.isEmpty()
                && a.recorder.transports.last().state == TransportStateKind::DISCONNECTED;
        },
        5000));
    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(a.recorder.transports.last().cause->reason, QStringLiteral("close by local"));
    EXPECT_FALSE(a.ua.isRegistered());
    ASSERT_TRUE(
        waitUntil([&] { return a.recorder.count(RegistrationStateKind::REGISTERED) > registeredBefore; }, 12000));
    // Brackets the reconnect delay: sooner than 4 s would mean no pause before the retry, later
    // than 9 s too long a one. The wait above allows 12 s, so a recovery after 10 s is reported
    // here with its time and not as a bare timeout.
    EXPECT_GE(clock.elapsed(), 4000);
    EXPECT_LE(clock.elapsed(), 9000);
    EXPECT_EQ(a.recorder.transports.last().state, TransportStateKind::CONNECTED);
}

// SIPp answers in forms our own user agent never writes and refuses the REFER.
TEST(SipKamailio, OddButValidCalleeAndARefusedRefer)
{
    QProcess sipp;
    sipp.setProcessChannelMode(QProcess::MergedChannels);
    // With -m 1 SIPp exits after a single call, and -timeout with -timeout_error turns a stalled
    // scenario into a failing exit code, which the end of the test checks.
    sipp.start(QStringLiteral("sipp"),
        { QStringLiteral("-sf"), QStringLiteral(SIP_SIPP_DIR "/odd_callee.xml"), QStringLiteral("-t"),
            QStringLiteral("t1"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
            QStringLiteral("5074"), QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-nostdin"),
            QStringLiteral("-timeout"), QStringLiteral("30s"), QStringLiteral("-timeout_error") });
    ASSERT_TRUE(sipp.waitForStarted(5000));
    // waitForStarted() only says that the process runs, not that it listens yet; the pause gives
    // it time to open its port.
    QTest::qWait(300);
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    SipCallPtr call = callAndConfirm(a, QStringLiteral("sipp-odd"));
    ASSERT_TRUE(call->isEstablished()) << sipp.readAll().toStdString();
    QStringList progress;
    // The recorder mixes the entries of all calls, and last() would return only the 183. Walking
    // the list keeps both provisional responses in order.
    for (const auto &entry : a.recorder.calls)
        if (entry.call == call && entry.state.state == CallStateKind::PROGRESS)
            progress.append(QString::number(entry.state.cause->code) + u' ' + entry.state.cause->reason);
    EXPECT_EQ(progress, (QStringList { QStringLiteral("180 Ringing softly"), QStringLiteral("183 Session Progress") }));
    EXPECT_EQ(a.recorder.last(call, CallStateKind::ACCEPTED)->cause->reason, QStringLiteral("Okey dokey"));
    // The 183 carried the answer: media (STREAM) started before the call was accepted.
    const QList<CallStateKind> states = a.recorder.statesOf(call);
    // indexOf() gives -1 for a missing state, which would pass the comparison below, so its
    // presence is asserted first.
    ASSERT_TRUE(states.contains(CallStateKind::STREAM));
    EXPECT_LT(states.indexOf(CallStateKind::STREAM), states.indexOf(CallStateKind::ACCEPTED));
    std::optional<int> failedCode;
    bool accepted = false;
    ReferSubscriber *subscriber = call->refer(QStringLiteral("carol"));
    QObject::connect(subscriber, &ReferSubscriber::accepted, [&] { accepted = true; });
    QObject::connect(subscriber, &ReferSubscriber::failed, [&](int code, const QString &) { failedCode = code; });
    // A refusal arrives as failed without accepted before it, so the wait is for the code and the
    // flag must still be false afterwards.
    ASSERT_TRUE(waitUntil([&] { return failedCode.has_value(); }, 10000));
    EXPECT_EQ(*failedCode, 603);
    EXPECT_FALSE(accepted);
    call->terminate();
    // SIPp must end by itself after our BYE; its exit code says whether the whole scenario
    // matched.
    ASSERT_TRUE(waitUntil([&] { return sipp.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.readAll().toStdString();
}

// A server that stops answering without closing the connection is found dead
// by the WebSocket ping and the user agent connects and registers again.
TEST(SipKamailio, DetectsADeadConnectionByPingAndRecovers)
{
    UaSettings settings = productSettings(QStringLiteral("alice"), QStringLiteral("alicepw"));
    // With a ping every second and one second to answer it, a silent server should be noticed
    // after about 2 s, well inside the 6 s wait below.
    settings.keepAliveIntervalMs = 1000;
    settings.keepAliveTimeoutMs = 1000;
    TestUa a(settings);
    ASSERT_TRUE(a.startAndRegister());
    const int registeredBefore = a.recorder.count(RegistrationStateKind::REGISTERED);
    ASSERT_TRUE(kamailio(QStringLiteral("pause")));
    // The result is kept and asserted only after the resume. A failing ASSERT here would return at
    // once and leave the server paused for the tests that follow.
    const bool lost = waitUntil(
        [&] {
            return !a.recorder.transports.isEmpty()
                && a.recorder.transports.last().state == TransportStateKind::DISCONNECTED;
        },
        6000);
    ASSERT_TRUE(kamailio(QStringLiteral("resume")));
    ASSERT_TRUE(lost);
    ASSERT_TRUE(
        waitUntil([&] { return a.recorder.count(RegistrationStateKind::REGISTERED) > registeredBefore; }, 15000));
}

// SIPp calls us with an INVITE written in forms our user agent never uses.
TEST(SipKamailio, OddButValidCallerIsAnsweredAndHangsUp)
{
    // Alice has to be registered before SIPp starts, as its INVITE goes out at once and is routed
    // to her contact.
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    QProcess sipp;
    sipp.setProcessChannelMode(QProcess::MergedChannels);
    // Calls alice through the proxy's TCP port; -m 1 and the timeout options make SIPp exit by
    // itself with a code that tells success from failure.
    sipp.start(QStringLiteral("sipp"),
        { QStringLiteral("127.0.0.1:5072"), QStringLiteral("-sf"), QStringLiteral(SIP_SIPP_DIR "/odd_caller.xml"),
            QStringLiteral("-s"), QStringLiteral("alice"), QStringLiteral("-t"), QStringLiteral("t1"),
            QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QStringLiteral("5074"),
            QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-nostdin"), QStringLiteral("-timeout"),
            QStringLiteral("30s"), QStringLiteral("-timeout_error") });
    ASSERT_TRUE(sipp.waitForStarted(5000));
    SipCallPtr call;
    // Waits for the status as well as the call, because answer() below needs a call that is ready
    // to be answered.
    ASSERT_TRUE(waitUntil(
        [&] {
            call = a.recorder.firstIncoming();
            return call && call->status() == SipCall::Status::WaitingForAnswer;
        },
        10000))
        << sipp.readAll().toStdString();
    // The quotes inside the name are escaped on the wire, so this also checks that the parser
    // removes the backslashes.
    EXPECT_EQ(call->remoteDisplayName(), QStringLiteral("Odd \"Caller\""));
    EXPECT_EQ(call->remoteUser(), QStringLiteral("sipp"));
    EXPECT_EQ(call->headerValue(QStringLiteral("X-Uniqueid")), QStringLiteral("odd.1"));
    call->answer(a.ua.defaultCallOptions(true));
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(call, CallStateKind::ENDED); }, 10000))
        << sipp.readAll().toStdString();
    // Recorded states stay available after the call has ended, so CONFIRMED can be checked this
    // late.
    EXPECT_TRUE(a.recorder.has(call, CallStateKind::CONFIRMED));
    EXPECT_EQ(a.recorder.last(call, CallStateKind::ENDED)->originator, Originator::remote);
    ASSERT_TRUE(waitUntil([&] { return sipp.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.readAll().toStdString();
}

// Without the test CA the server's certificate is not trusted: no SIP is sent.
TEST(SipKamailio, UntrustedServerCertificateIsRefused)
{
    UaSettings settings = productSettings(QStringLiteral("alice"), QStringLiteral("alicepw"));
    settings.extraCaCertificates.clear();
    // A 60 s recovery interval keeps a second attempt out of the test's 10 s window, so the
    // recorded transport states come from one connection attempt.
    settings.connectionRecoveryMinInterval = 60;
    settings.connectionRecoveryMaxInterval = 60;
    TestUa a(settings);
    // Started directly, since startAndRegister() waits for a registration that can't happen here.
    a.ua.start(settings);
    ASSERT_TRUE(waitUntil(
        [&] {
            return !a.recorder.transports.isEmpty()
                && a.recorder.transports.last().state == TransportStateKind::DISCONNECTED;
        },
        10000));
    EXPECT_FALSE(a.ua.isRegistered());
    EXPECT_TRUE(a.sent("REGISTER").isEmpty());
    // Looks at the whole history: a connection that opened briefly and then dropped would also end
    // in DISCONNECTED.
    for (const auto &t : a.recorder.transports)
        EXPECT_NE(t.state, TransportStateKind::CONNECTED);
}

// Bob's script drives the whole call: it holds, resumes and hangs up, each step waiting for the
// state before it. Reaching ENDED on alice's side therefore means that the hold and resume were
// answered.
TEST(SipKamailio, HoldByTheFarEndIsAnsweredRecvonlyAndReported)
{
    TestUa a(productSettings(QStringLiteral("alice"), QStringLiteral("alicepw")));
    ASSERT_TRUE(a.startAndRegister());
    FarEnd bob(QStringLiteral("bob"),
        { kAwaitCall, QStringLiteral("call=alice"), QStringLiteral("await=CONFIRMED"), QStringLiteral("hold"),
            QStringLiteral("await=HOLD"), QStringLiteral("unhold"), QStringLiteral("await=UNHOLD"),
            QStringLiteral("hangup"), QStringLiteral("wait=200"), QStringLiteral("quit") });
    SipCallPtr call = answerIncoming(a, QStringLiteral("bob"));
    ASSERT_TRUE(call);
    ASSERT_TRUE(waitUntil([&] { return a.recorder.has(call, CallStateKind::ENDED); }, 10000))
        << bob.output().toStdString();
    // last() is dereferenced without a wait because ENDED, already seen, comes after both states
    // in bob's script.
    EXPECT_EQ(a.recorder.last(call, CallStateKind::HOLD)->originator, Originator::remote);
    EXPECT_EQ(a.recorder.last(call, CallStateKind::UNHOLD)->originator, Originator::remote);
    EXPECT_FALSE(call->isOnHold()); // our own hold state never changed
    QList<QByteArray> answers;
    for (const QByteArray &m : a.sent("SIP/2.0 200"))
        if (m.contains(" INVITE\r\n"))
            answers.append(m);
    // Index 0 answers the first INVITE, 1 the hold and 2 the resume. Bob's sendonly offer must be
    // answered with recvonly, the mirrored direction.
    ASSERT_EQ(answers.size(), 3);
    EXPECT_TRUE(answers[1].contains("a=recvonly"));
    EXPECT_TRUE(answers[2].contains("a=sendrecv"));
}
