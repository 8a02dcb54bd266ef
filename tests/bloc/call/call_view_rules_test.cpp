// The call screen's display rules as tables: the action bar by status, type
// and line report, what each key sends, colours, texts, the insight's visitor
// id, the height of the call bars and when the screen closes itself.
#include "../core/call_fixtures.h"
#include "bloc/call/call_view_rules.h"
#include "models/crm_call_data.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

using K = CallActionKey;
using S = ExtendedCallStatuses;
using T = ExtendedCallTypes;
using L = CallLineReport;

// A fixed "now" in milliseconds, passed to the duration text in place of the real clock, so that
// the expected strings are the same on every run.
constexpr qint64 kNow = 1'700'000'000'000;

// Flattens the events into one line such as "unhold 7, mute 7", so that a single string comparison
// checks the kind, the call id and the order of what a key sends. An empty list gives an empty
// string.
QString describe(const QList<VoIPEvent> &events)
{
    QStringList out;
    for (const VoIPEvent &event : events) {
        std::visit(
            [&out](const auto &e) {
                using E = std::decay_t<decltype(e)>;
                // The choice is made at compile time, so e.id is only compiled for the types named
                // here and the other alternatives need not have an id. An event type without a
                // branch becomes "other", which makes an unexpected event show up as a mismatch
                // instead of vanishing.
                if constexpr (std::is_same_v<E, AcceptCallControlVoIPEvent>)
                    out << QStringLiteral("accept ") + e.id;
                else if constexpr (std::is_same_v<E, DeclineCallControlVoIPEvent>)
                    out << QStringLiteral("decline ") + e.id;
                else if constexpr (std::is_same_v<E, EndCallControlVoIPEvent>)
                    out << QStringLiteral("end ") + e.id;
                else if constexpr (std::is_same_v<E, MuteCallControlVoipEvent>)
                    out << QStringLiteral("mute ") + e.id;
                else if constexpr (std::is_same_v<E, UnmuteCallControlVoipEvent>)
                    out << QStringLiteral("unmute ") + e.id;
                else if constexpr (std::is_same_v<E, HoldCallControlVoipEvent>)
                    out << QStringLiteral("hold ") + e.id;
                else if constexpr (std::is_same_v<E, UnholdCallControlVoipEvent>)
                    out << QStringLiteral("unhold ") + e.id;
                else
                    out << QStringLiteral("other");
            },
            event);
    }
    return out.join(QStringLiteral(", "));
}

// The line report is varied on connected calls; the busy row with a hold report shows that a
// leftover hold does not bring the bar back once the call is over.
TEST(CallViewRules, ActionKeysByStatusTypeAndLineReport)
{
    struct Case {
        S status;
        T type;
        L line;
        QList<K> keys;
    };
    // Order counts, because QList equality compares element by element. A muted line puts unmute
    // in the place of mute, and a held line puts play in the place of pause; the other keys keep
    // their positions.
    const QList<K> talking { K::sendSms, K::transfer, K::hangUp, K::mute, K::pause };
    const Case cases[] = {
        { S::progress, T::outgoing, L::other, talking },
        { S::progress, T::incoming, L::other, talking },
        { S::progress, T::powerDialer, L::other, talking },
        { S::progress, T::outgoing, L::muted, { K::sendSms, K::transfer, K::hangUp, K::unmute, K::pause } },
        { S::progress, T::outgoing, L::hold, { K::sendSms, K::transfer, K::hangUp, K::mute, K::play } },
        // A listen-in call: no SMS, transfer, pause or play.
        { S::progress, T::deepLinkSpy, L::other, { K::hangUp, K::mute } },
        { S::progress, T::deepLinkSpy, L::muted, { K::hangUp, K::unmute } },
        { S::progress, T::deepLinkSpy, L::hold, { K::hangUp, K::mute } },
        // Ringing in: answer and hang up; dialling out: hang up alone.
        { S::connecting, T::incoming, L::other, { K::pickUp, K::hangUp } },
        { S::init, T::incoming, L::other, { K::pickUp, K::hangUp } },
        { S::init, T::outgoing, L::other, { K::hangUp } },
        { S::connecting, T::powerDialer, L::other, { K::hangUp } },
        { S::connecting, T::deepLinkSpy, L::other, { K::hangUp } },
        // Over: no bar.
        { S::ended, T::outgoing, L::other, {} },
        { S::declined, T::incoming, L::other, {} },
        { S::busy, T::outgoing, L::hold, {} },
    };
    // Several rows share a status, so the failure text adds the type and the line report as
    // integers to tell which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(callActionKeys(c.status, c.type, c.line), c.keys)
            << extendedCallStatusName(c.status).toStdString() << " " << int(c.type) << " " << int(c.line);
}

// The line report behind the mute and pause keys: a report that says nothing
// of mute or hold (the far end's stream coming up seconds after Mute, a
// re-INVITE, a transfer notice) must not turn "Unmute" back into "Mute" while
// the call is still muted.
TEST(CallViewRules, LineReportKeepsMuteAndHoldThroughOtherReports)
{
    using K2 = sip::CallStateKind;
    // The kind of the latest report and the call's own mute and hold flags are separate inputs
    // that may disagree; the table settles which of them decides the line.
    struct Case {
        K2 last;
        bool muted;
        bool held;
        L line;
    };
    // A MUTED or HOLD report decides only when its own flag is set; otherwise the flag that is set
    // decides. So HOLD with only the mute flag gives muted, and HOLD with neither flag gives
    // other.
    const Case cases[] = {
        { K2::MUTED, true, false, L::muted },
        { K2::HOLD, false, true, L::hold },
        { K2::CONFIRMED, false, false, L::other },
        { K2::STREAM, false, false, L::other },
        // Muted, then a report of something else.
        { K2::STREAM, true, false, L::muted },
        { K2::CONFIRMED, true, false, L::muted },
        { K2::REFER, true, false, L::muted },
        { K2::UNHOLD, true, false, L::muted },
        // Held, then a report of something else.
        { K2::STREAM, false, true, L::hold },
        { K2::UNMUTED, false, true, L::hold },
        // Unmuted or released: the report stands.
        { K2::UNMUTED, false, false, L::other },
        { K2::UNHOLD, false, false, L::other },
        // The last mute or hold report wins over the other flag.
        { K2::MUTED, true, true, L::muted },
        { K2::HOLD, true, true, L::hold },
        // A hold report of the far end's hold is not ours: "Pause" stays.
        { K2::HOLD, false, false, L::other },
        { K2::HOLD, true, false, L::muted },
    };
    for (const Case &c : cases)
        EXPECT_EQ(callLineReportOf(c.last, c.muted, c.held), c.line)
            << int(c.last) << " muted " << c.muted << " held " << c.held;
    // The key a person sees after Mute and a late stream report.
    EXPECT_EQ(callActionKeys(S::progress, T::outgoing, callLineReportOf(K2::STREAM, true, false)),
        (QList<K> { K::sendSms, K::transfer, K::hangUp, K::unmute, K::pause }));
}

// The keys are checked through the events they yield for a given call, without a screen. The order
// inside a pair matters: mute must send the unhold before the mute, and pause the unmute before
// the hold.
TEST(CallViewRules, WhatEachKeySendsReadAtTheTap)
{
    struct Case {
        K key;
        S status;
        T type;
        // The text expected from describe(); an empty string means that the key sends no event, as
        // for the SMS and transfer keys.
        const char *events;
    };
    // For an outgoing call hang-up tells init from connecting: the first is declined, the second
    // ended. A call that is already ended, busy or declined yields nothing, so a late tap has no
    // effect on the engine.
    const Case cases[] = {
        { K::pickUp, S::connecting, T::incoming, "accept 7" },
        // Hang-up: a connected incoming call is declined, any other ended.
        { K::hangUp, S::progress, T::incoming, "decline 7" },
        { K::hangUp, S::progress, T::outgoing, "end 7" },
        { K::hangUp, S::progress, T::deepLinkSpy, "end 7" },
        { K::hangUp, S::progress, T::powerDialer, "end 7" },
        { K::hangUp, S::connecting, T::incoming, "decline 7" },
        { K::hangUp, S::init, T::outgoing, "decline 7" },
        { K::hangUp, S::connecting, T::outgoing, "end 7" },
        { K::hangUp, S::ended, T::outgoing, "" },
        { K::hangUp, S::busy, T::outgoing, "" },
        { K::hangUp, S::declined, T::incoming, "" },
        // Mute first releases a hold; pause first unmutes.
        { K::mute, S::progress, T::outgoing, "unhold 7, mute 7" },
        { K::unmute, S::progress, T::outgoing, "unmute 7" },
        { K::pause, S::progress, T::outgoing, "unmute 7, hold 7" },
        { K::play, S::progress, T::outgoing, "unhold 7" },
        { K::sendSms, S::progress, T::outgoing, "" },
        { K::transfer, S::progress, T::outgoing, "" },
    };
    for (const Case &c : cases) {
        // The id given here is the 7 in the expected strings, so a row also fails when an event
        // carries the id of something other than this call.
        const ExtendedCallPtr call = makeCall(QStringLiteral("7"), c.status, c.type);
        // Qt treats a null and an empty QString as equal, so the rows with "" match however the
        // empty event list is joined.
        EXPECT_EQ(describe(callActionEvents(c.key, *call)), QString::fromLatin1(c.events))
            << callActionTooltipKey(c.key).toStdString() << " " << extendedCallStatusName(c.status).toStdString();
    }
}

TEST(CallViewRules, BackgroundByStatus)
{
    // A null call is valid input and has a colour of its own, which none of the statuses below
    // uses.
    EXPECT_EQ(callScreenBackground(nullptr), 0xFFFFFFFFu);
    // Six statuses share three colours: progress has one to itself, connecting and init share the
    // second, and the three finished statuses share the third. Splitting a group means changing
    // each of its pairs here.
    const std::pair<S, quint32> cases[] = { { S::progress, 0xFF59B75C }, { S::connecting, 0xFF2F80ED },
        { S::init, 0xFF2F80ED }, { S::ended, 0xFF4FA352 }, { S::declined, 0xFF4FA352 }, { S::busy, 0xFF4FA352 } };
    // The call is a temporary that lives until the end of the full expression, which is long
    // enough because the function returns a plain number and not a reference into the call.
    for (const auto &[status, colour] : cases)
        EXPECT_EQ(callScreenBackground(makeCall(QStringLiteral("1"), status).get()), colour);
}

TEST(CallViewRules, StatusAndDurationTexts)
{
    struct Case {
        S status;
        qint64 startedSecondsAgo; // 0: not started
        const char *status_;
        const char *duration;
    };
    // Minutes are not folded into hours: 3661 seconds are 61 * 60 + 1, hence "61 min  01 sec ".
    // The double space and the trailing space belong to the expected text. The rows for progress
    // and ended show the bare duration, while the other statuses put the waiting prefix before it,
    // even busy and declined.
    const Case cases[] = {
        { S::progress, 75, "Progress", "01 min  15 sec " },
        { S::ended, 3661, "Ended", "61 min  01 sec " },
        { S::init, 0, "Connecting", "Waiting ... : 00 min  00 sec " },
        { S::connecting, 9, "Connecting", "Waiting ... : 00 min  09 sec " },
        { S::busy, 4, "Busy", "Waiting ... : 00 min  04 sec " },
        { S::declined, 0, "Declined", "Waiting ... : 00 min  00 sec " },
    };
    for (const Case &c : cases) {
        const ExtendedCallPtr call = makeCall(QStringLiteral("1"), c.status);
        // The start is set back from kNow, so 75 becomes kNow - 75000 ms and reads as 1 minute 15
        // seconds. A row with 0 leaves the start as makeCall() made it, and the text must then
        // show zero minutes and seconds.
        if (c.startedSecondsAgo > 0)
            call->callStart = kNow - c.startedSecondsAgo * 1000;
        EXPECT_EQ(callScreenStatusText(*call), QString::fromLatin1(c.status_));
        EXPECT_EQ(callScreenDurationText(*call, kNow), QString::fromLatin1(c.duration))
            << extendedCallStatusName(c.status).toStdString();
    }
}

// Direction matters for a FAILED end: a remote failure is explained when we placed the call, but
// not when it came in. The loss of audio is an ENDED report from the system side and is explained
// in both directions.
TEST(CallViewRules, AFailedCallSaysWhy)
{
    using K2 = sip::CallStateKind;
    using O = sip::Originator;
    // Codes 486 and 600 both become "Busy" whatever their phrase says. Other explained failures
    // show the phrase itself, and when it is empty the code takes its place, as in the row that
    // turns 499 into "499".
    const struct {
        bool outgoing;
        K2 end;
        O originator;
        int code;
        const char *reason;
        const char *text;
    } cases[] = {
        { true, K2::FAILED, O::remote, 404, "Not Found", "Not Found" },
        { true, K2::FAILED, O::remote, 480, "Temporarily Unavailable", "Temporarily Unavailable" },
        { true, K2::FAILED, O::remote, 503, "Service Unavailable", "Service Unavailable" },
        { true, K2::FAILED, O::remote, 603, "Decline", "Decline" },
        { true, K2::FAILED, O::remote, 486, "Busy Here", "Busy" },
        { true, K2::FAILED, O::remote, 600, "Busy Everywhere", "Busy" },
        { true, K2::FAILED, O::remote, 499, "", "499" },
        // The server never answered, or the line was down.
        { true, K2::FAILED, O::system, 408, "Request Timeout", "Request Timeout" },
        // Cancelled by us, answered and hung up, or a call that came in: nothing to explain.
        { true, K2::FAILED, O::local, 487, "Canceled", "" },
        { true, K2::ENDED, O::remote, 0, "BYE", "" },
        { false, K2::FAILED, O::remote, 487, "Request Terminated", "" },
        // A connected call whose far end's audio stopped for good, either way.
        { false, K2::ENDED, O::system, 0, "No media", "Call lost: no audio" },
        { true, K2::ENDED, O::system, 0, "No media", "Call lost: no audio" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(callFailureText(c.outgoing, c.end, c.originator, c.code, QString::fromLatin1(c.reason)),
            QString::fromLatin1(c.text))
            << c.code;
    // The failure text is passed in as the third argument and replaces the status word. The same
    // ended call therefore reads "Not Found" with it and plain "Ended" without it.
    const ExtendedCallPtr ended = makeCall(QStringLiteral("1"), S::ended);
    EXPECT_EQ(
        callScreenStatusText(*ended, CallHoldSide::none, QStringLiteral("Not Found")), QStringLiteral("Not Found"));
    EXPECT_EQ(callScreenStatusText(*ended), QStringLiteral("Ended"));
}

TEST(CallViewRules, TheStatusLineSaysWhoHoldsTheCall)
{
    using H = CallHoldSide;
    // The side that holds is told apart because the two texts differ: our own hold reads "On
    // hold", the far end's names the other party.
    const struct {
        S status;
        H hold;
        const char *text;
    } cases[] = {
        { S::progress, H::none, "Progress" },
        { S::progress, H::us, "On hold" },
        { S::progress, H::farEnd, "Held by the other party" },
        // Hold is a state of a connected call only.
        { S::ended, H::us, "Ended" },
        { S::connecting, H::farEnd, "Connecting" },
    };
    for (const auto &c : cases) {
        const ExtendedCallPtr call = makeCall(QStringLiteral("1"), c.status);
        // The hold side is passed beside the call and not read from it, so the function has to
        // check the status itself. An ended call with a leftover hold of ours must still read
        // "Ended".
        EXPECT_EQ(callScreenStatusText(*call, c.hold), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(CallViewRules, NameOrganisationsAndCallerCard)
{
    // The client name, the CRM name and the organisations can be unset, while the stored name,
    // from and to are plain strings in which empty stands for nothing known.
    struct Case {
        const char *number;
        std::optional<QString> clientName;
        std::optional<QString> crmName;
        QString storedName;
        std::optional<QString> organizations;
        QString from;
        QString to;
        const char *name;
        const char *label;
        QStringList directions;
    };
    // Long numbers are formatted for display, so 380501112233 becomes "+380 50 111 2233", while
    // the short 101 stays as it is. In the row with both ends, "12345" has five characters and is
    // dropped, which leaves only the other number in the directions. An empty `to` counts as none,
    // so the last row keeps "From".
    const Case cases[] = {
        // The call's own client name comes first, then the CRM's, then the store's.
        { "380501112233", QStringLiteral("Olena"), QStringLiteral("CRM Olena"), QStringLiteral("Stored"), {}, {}, {},
            "Olena", "From", {} },
        { "380501112233", {}, QStringLiteral("CRM Olena"), QStringLiteral("Stored"), {}, {}, {}, "CRM Olena", "From",
            {} },
        { "380501112233", {}, {}, QStringLiteral("Stored"), {}, {}, {}, "Stored", "From", {} },
        // Nothing known: the number, never an empty card.
        { "380501112233", {}, {}, {}, {}, {}, {}, "+380 50 111 2233", "From", {} },
        { "101", {}, {}, {}, {}, {}, {}, "101", "From", {} },
        // The card's label says "To" once the entry has a `to`; lines under 6 characters are left out.
        { "101", {}, {}, {}, {}, QStringLiteral("12345"), QStringLiteral("380441234567"), "101", "To",
            { QStringLiteral("+380 44 123 4567") } },
        { "101", {}, {}, {}, {}, QStringLiteral("380441234567"), QString(), "101", "From",
            { QStringLiteral("+380 44 123 4567") } },
    };
    for (const Case &c : cases) {
        const ExtendedCallPtr call = makeCall(QStringLiteral("1"));
        call->number = QString::fromLatin1(c.number);
        call->clientName = c.clientName;
        // A missing CRM record is a case of its own, so the pointer is set only for rows with a
        // CRM name. The data is filled in first because the call holds it as const.
        if (c.crmName) {
            CRMCallData data;
            data.firstName = *c.crmName;
            call->crmCallData = std::make_shared<const CRMCallData>(data);
        }
        // The stored name goes in through dummy(); the organisations and both ends are then
        // overwritten, so the rows do not depend on what dummy() puts there.
        TelephonyData entry = TelephonyData::dummy(c.storedName);
        entry.organizations = c.organizations;
        entry.from = c.from;
        entry.to = c.to;
        EXPECT_EQ(callScreenName(*call, entry), QString::fromUtf8(c.name)) << c.name;
        EXPECT_EQ(callerCardLabelKey(entry), QString::fromLatin1(c.label)) << c.name;
        EXPECT_EQ(callerCardDirections(entry), c.directions) << c.name;
    }
    // Organisations: cut to 30 characters, no line without a stored value.
    const ExtendedCallPtr call = makeCall(QStringLiteral("1"));
    TelephonyData entry;
    EXPECT_EQ(callScreenOrganizations(*call, entry), QString());
    entry.organizations = QStringLiteral("Northwind Traders International Holdings");
    // The limit counts the kept text and not the dots: "Northwind Traders Internationa" is 30
    // characters long, and the three dots come on top of it.
    EXPECT_EQ(callScreenOrganizations(*call, entry), QStringLiteral("Northwind Traders Internationa..."));
    // The tooltip is where the uncut value stays readable, so it must return all 40 characters and
    // not the shortened line.
    EXPECT_EQ(callScreenOrganizationsTooltip(entry), *entry.organizations);
}

// The insight prefers the call's own client id and falls back to the entry's, whereas the entry's
// visitor id ignores the call. An internal number suppresses both, whatever ids are stored.
TEST(CallViewRules, VisitorIdsOfTheInsightTheSmsChatAndANewClient)
{
    struct Case {
        const char *number;
        std::optional<QString> callClientId;
        std::optional<QString> entryClientId;
        const char *insight;
        const char *entryVisitor;
    };
    // The second row holds an id that is set but empty, unlike the third, where it is unset. An
    // empty id must also fall through to the entry's, or the insight would open with no visitor
    // although one is known.
    const Case cases[] = {
        { "380501112233", QStringLiteral("GA.call"), QStringLiteral("GA.entry"), "GA.call", "GA.entry" },
        { "380501112233", QString(), QStringLiteral("GA.entry"), "GA.entry", "GA.entry" },
        { "380501112233", {}, {}, "", "" },
        // Internal numbers: no visitor at all.
        { "10155", QStringLiteral("GA.call"), QStringLiteral("GA.entry"), "", "" },
        { "sip:5", QStringLiteral("GA.call"), QStringLiteral("GA.entry"), "", "" },
    };
    for (const Case &c : cases) {
        const ExtendedCallPtr call = makeCall(QStringLiteral("1"));
        call->number = QString::fromLatin1(c.number);
        call->clientId = c.callClientId;
        TelephonyData entry;
        entry.clientId = c.entryClientId;
        EXPECT_EQ(insightVisitorId(*call, entry), QString::fromLatin1(c.insight)) << c.number;
        // This function gets the number and not the call, so the call's id cannot leak in: the
        // first row expects "GA.entry" here but "GA.call" above.
        EXPECT_EQ(entryVisitorId(call->number, entry), QString::fromLatin1(c.entryVisitor)) << c.number;
    }
    // The plus sign, spaces and brackets must not make a number internal; this one still counts as
    // external while the five digits below do not.
    EXPECT_TRUE(isExternalNumber(QStringLiteral("+38 (050) 111")));
    EXPECT_FALSE(isExternalNumber(QStringLiteral("10155")));

    // The new client's template: one new phone direction with the number.
    TelephonyData entry;
    entry.clientId = QStringLiteral("GA.9");
    const Client external = callScreenClientTemplate(QStringLiteral("380501112233"), entry, 42);
    // ASSERT ends the test here if the list has another size, because front() on an empty
    // container is undefined behaviour.
    ASSERT_EQ(external.contactDirections.phones.size(), 1);
    EXPECT_EQ(external.contactDirections.phones.front().value, QStringLiteral("380501112233"));
    EXPECT_EQ(external.contactDirections.phones.front().type, ClientContactType::phone);
    // The id is optional, and value_or() lets an unset id fail as an ordinary mismatch instead of
    // reading an empty optional.
    EXPECT_EQ(external.googleClientId.value_or(QString()), QStringLiteral("GA.9"));
    EXPECT_TRUE(external.fullName.isEmpty());
    // The same entry with its "GA.9" is used again, so the only thing that can remove the id from
    // this template is the internal number.
    const Client internal = callScreenClientTemplate(QStringLiteral("10155"), entry, 42);
    EXPECT_EQ(internal.googleClientId.value_or(QString()), QString());
}

TEST(CallViewRules, PowerDialerFormOfTheTopBar)
{
    struct Case {
        bool campaigns;
        bool access;
        std::optional<T> active;
        bool form;
    };
    // The form needs both user flags and an active call that is not a listen-in. The call need not
    // be a power-dialer call itself: an outgoing one gives the form too. With no active call the
    // flags alone are not enough.
    const Case cases[] = {
        { true, true, T::powerDialer, true },
        { true, true, T::outgoing, true },
        { true, true, T::deepLinkSpy, false },
        { true, true, std::nullopt, false },
        { false, true, T::outgoing, false },
        { true, false, T::outgoing, false },
    };
    for (const Case &c : cases) {
        VoIPState state;
        state.user.campaignsHasNumbersForPowerDialer = c.campaigns;
        state.user.hasAccessToPowerDialer = c.access;
        if (c.active)
            state = voipWith({ makeCall(QStringLiteral("1"), S::progress, *c.active) }, {}, QStringLiteral("1"));
        // voipWith() has replaced the whole state together with the flags set above, so they are
        // set again. Without this, rows with an active call would not test the flags they name.
        state.user.campaignsHasNumbersForPowerDialer = c.campaigns;
        state.user.hasAccessToPowerDialer = c.access;
        EXPECT_EQ(callScreenPowerDialerForm(state), c.form) << c.campaigns << c.access;
    }
}

TEST(CallViewRules, HeightOfTheCallBarsStrip)
{
    // Both helpers fix the ids that the rows refer to: the active call is always "a", and a held
    // call takes the id it is given, so that two held calls in one state stay distinct.
    const auto active = [](S status, T type = T::outgoing) { return makeCall(QStringLiteral("a"), status, type); };
    const auto held = [](const char *id) { return makeCall(QString::fromLatin1(id), S::progress, T::outgoing, true); };
    struct Case {
        const char *what;
        VoIPState state;
        bool showBar;
        int height;
    };
    // The second argument of voipWith() names the ringing call in these rows and the last one the
    // active call. The shown bar adds a second 60 when there are exactly two calls; with one or
    // three the height stays 60. A lone ringing power-dialer or listen-in call takes no height,
    // while a lone ringing incoming call takes 60.
    const Case cases[] = {
        { "connected, one held, bar shown", voipWith({ active(S::progress), held("h") }, {}, "a"), true, 120 },
        { "connected, one held, bar off", voipWith({ active(S::progress), held("h") }, {}, "a"), false, 60 },
        { "connected alone, bar off", voipWith({ active(S::progress) }, {}, "a"), false, 60 },
        { "connected alone, bar on: not two calls", voipWith({ active(S::progress) }, {}, "a"), true, 60 },
        { "two held and connected, three calls", voipWith({ active(S::progress), held("h"), held("i") }, {}, "a"), true,
            60 },
        { "ringing power-dialer call alone", voipWith({ active(S::connecting, T::powerDialer) }, { "a" }, "a"), false,
            0 },
        { "ringing listen-in call alone", voipWith({ active(S::connecting, T::deepLinkSpy) }, { "a" }, "a"), false, 0 },
        { "ringing incoming call alone", voipWith({ active(S::connecting, T::incoming) }, { "a" }, "a"), false, 60 },
        { "connected listen-in, a call ringing in behind",
            voipWith({ active(S::progress, T::deepLinkSpy), makeCall("r", S::connecting, T::incoming) }, { "r" }, "a"),
            true, 120 },
        { "no call", VoIPState {}, true, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(callScreenBarsHeight(c.state, c.showBar), c.height) << c.what;
}

TEST(CallViewRules, ActiveCallBarFollowsTheScrollWithAGap)
{
    // The table keeps raw pointers to these two records, so the owning pointers must stay in scope
    // until the loop is done.
    const ExtendedCallPtr talking = makeCall(QStringLiteral("1"));
    const ExtendedCallPtr ended = makeCall(QStringLiteral("1"), S::ended);
    struct Case {
        double offset;
        bool current;
        const ExtendedCall *call;
        bool next;
    };
    // The bar appears above 50, not at 50, and once shown it is still there at 40 but gone at 29.
    // In between the current value is kept, so small scroll movements do not make it flicker. An
    // ended call keeps the current value even at 80, whereas a null call at 80 turns the bar on.
    const Case cases[] = {
        { 51, false, talking.get(), true },
        { 50, false, talking.get(), false },
        { 40, true, talking.get(), true },
        { 40, false, talking.get(), false },
        { 29, true, talking.get(), false },
        { 0, true, talking.get(), false },
        { 80, false, ended.get(), false },
        { 80, true, ended.get(), true },
        { 80, false, nullptr, true },
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextShowActiveCallBar(c.offset, c.current, c.call), c.next) << c.offset << " " << c.current;
}

TEST(CallViewRules, WhenTheScreenClosesItself)
{
    const VoIPState live = voipWith({ makeCall(QStringLiteral("1")) }, {}, QStringLiteral("1"));
    // This state differs from the live one in the close flag alone, so a different answer between
    // the two can only come from that flag.
    VoIPState asked = live;
    asked.isCloseCallView = true;
    VoIPState over; // the last call ended and left the map; the record stays active
    over.activeCall = makeCall(QStringLiteral("1"), S::ended);
    // With a recorded route name the screen is removed by that name, even if another page lies on
    // top; without one the answer is to pop the top page.
    const std::optional<QString> route = QStringLiteral("CallView");
    struct Case {
        const char *what;
        VoIPState state;
        bool closeWindows;
        std::optional<QString> route;
        bool firstBuild;
        CallViewClosing closing;
    };
    // An open close confirmation overrides both reasons to close. Without it, a request from the
    // engine closes the screen at any time, but a call that is already over closes it only on the
    // first build; later builds leave the ended state visible until the engine asks.
    const Case cases[] = {
        { "live call", live, false, route, false, CallViewClosing::stay },
        { "asked, route recorded", asked, false, route, false, CallViewClosing::removeNamedRoute },
        { "asked, no route recorded", asked, false, std::nullopt, false, CallViewClosing::popTop },
        { "asked while the close confirmation is open", asked, true, route, false, CallViewClosing::stay },
        { "opened for a call that has already ended", over, false, route, true, CallViewClosing::removeNamedRoute },
        { "ended while open: the ended state shows", over, false, route, false, CallViewClosing::stay },
        { "opened with nothing left, confirmation open", over, true, route, true, CallViewClosing::stay },
    };
    for (const Case &c : cases)
        EXPECT_EQ(callViewClosing(c.state, c.closeWindows, c.route, c.firstBuild), c.closing) << c.what;
}

} // namespace
