#include "bloc/voip/voip_rules.h"
#include "bloc/voip/voip_state.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

class HoldFlag : public SipCallHandle
{
public:
    explicit HoldFlag(bool held)
        : held(held)
    {
    }
    bool isOnHold() const override { return held; }
    bool held;
};

ExtendedCallPtr makeCall(const QString &id, ExtendedCallStatuses status = ExtendedCallStatuses::progress,
    ExtendedCallTypes type = ExtendedCallTypes::outgoing, bool held = false, const QString &number = {})
{
    auto call = std::make_shared<ExtendedCall>();
    call->id = id;
    call->extendedStatus = status;
    call->extendedType = type;
    call->number = number.isEmpty() ? QStringLiteral("n-") + id : number;
    call->call = std::make_shared<HoldFlag>(held);
    return call;
}

VoIPState stateWith(std::initializer_list<ExtendedCallPtr> calls)
{
    VoIPState state;
    for (const ExtendedCallPtr &call : calls)
        state.calls->insert(call->id, call);
    return state;
}

QStringList idsOf(const CallMap &map)
{
    return map.keys();
}

} // namespace

TEST(VoIPState, InPlaceChangeAloneIsEqualAndTheNextTickDiffers)
{
    const VoIPState state = stateWith({ makeCall(QStringLiteral("a"), ExtendedCallStatuses::connecting) });
    VoIPStateChange change;
    change.id = QStringLiteral("a");
    change.extendedStatus = ExtendedCallStatuses::progress;
    const VoIPState next = state.copyWith(change);
    // The record changed in place, in both states: nothing to publish.
    EXPECT_EQ(state.calls->value(QStringLiteral("a"))->extendedStatus, ExtendedCallStatuses::progress);
    EXPECT_EQ(next, state);
    EXPECT_EQ(next.calls, state.calls);

    VoIPStateChange tick;
    tick.activeCallsSessionTime = 1000;
    EXPECT_NE(next.copyWith(tick), state);
}

TEST(VoIPState, CopyWithWithoutIdChangesNoCall)
{
    const ExtendedCallPtr call = makeCall(QStringLiteral("a"), ExtendedCallStatuses::init);
    const VoIPState state = stateWith({ call });
    VoIPStateChange change;
    change.extendedStatus = ExtendedCallStatuses::ended;
    change.number = QStringLiteral("999");
    change.clientName = QStringLiteral("Ivan");
    change.callStart = 42;
    change.clientId = std::optional<QString>(QStringLiteral("cid"));
    change.extendedType = ExtendedCallTypes::powerDialer;
    const VoIPState next = state.copyWith(change);
    EXPECT_EQ(call->extendedStatus, ExtendedCallStatuses::init);
    EXPECT_EQ(call->number, QStringLiteral("n-a"));
    EXPECT_FALSE(call->clientName.has_value());
    EXPECT_EQ(call->callStart, 0);
    EXPECT_FALSE(call->clientId.has_value());
    EXPECT_EQ(call->extendedType, ExtendedCallTypes::outgoing);
    // The state's kind of the next call follows the argument all the same.
    EXPECT_EQ(next.extendedType, ExtendedCallTypes::powerDialer);
}

TEST(VoIPState, CopyWithAppliesEveryPerCallArgumentToTheNamedCall)
{
    const ExtendedCallPtr a = makeCall(QStringLiteral("a"), ExtendedCallStatuses::init);
    const ExtendedCallPtr b = makeCall(QStringLiteral("b"), ExtendedCallStatuses::init);
    const VoIPState state = stateWith({ a, b });
    auto crm = std::make_shared<const CRMCallData>();
    VoIPStateChange change;
    change.id = QStringLiteral("b");
    change.extendedStatus = ExtendedCallStatuses::connecting;
    change.extendedType = ExtendedCallTypes::incoming;
    change.crmCallData = crm;
    change.clientName = QStringLiteral("Olha");
    change.number = QStringLiteral("380671234567");
    change.callStart = 77;
    change.clientId = std::optional<QString>(QStringLiteral("g-1"));
    state.copyWith(change);
    EXPECT_EQ(b->extendedStatus, ExtendedCallStatuses::connecting);
    EXPECT_EQ(b->extendedType, ExtendedCallTypes::incoming);
    EXPECT_EQ(b->crmCallData, crm);
    EXPECT_EQ(b->clientName, QStringLiteral("Olha"));
    EXPECT_EQ(b->number, QStringLiteral("380671234567"));
    EXPECT_EQ(b->callStart, 77);
    EXPECT_EQ(b->clientId, QStringLiteral("g-1"));
    EXPECT_EQ(a->extendedStatus, ExtendedCallStatuses::init);
    EXPECT_EQ(a->number, QStringLiteral("n-a"));
}

TEST(VoIPState, ListenInCallKeepsItsFirstClientId)
{
    struct Case {
        ExtendedCallTypes type;
        std::optional<QString> before;
        std::optional<QString> given;
        std::optional<QString> after;
    };
    const std::vector<Case> cases = {
        { ExtendedCallTypes::outgoing, QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new") },
        { ExtendedCallTypes::outgoing, QStringLiteral("old"), std::nullopt, std::nullopt },
        { ExtendedCallTypes::deepLinkSpy, QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("old") },
        { ExtendedCallTypes::deepLinkSpy, std::nullopt, QStringLiteral("new"), QStringLiteral("new") },
        { ExtendedCallTypes::deepLinkSpy, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        const ExtendedCallPtr call = makeCall(QStringLiteral("a"), ExtendedCallStatuses::progress, c.type);
        call->clientId = c.before;
        const VoIPState state = stateWith({ call });
        VoIPStateChange change;
        change.id = QStringLiteral("a");
        change.clientId = c.given;
        state.copyWith(change);
        EXPECT_EQ(call->clientId, c.after) << extendedCallTypeName(c.type).toStdString();
    }
}

TEST(VoIPState, CallingCallsAndEndedCallsMoveBetweenTheMaps)
{
    const ExtendedCallPtr a = makeCall(QStringLiteral("a"));
    const ExtendedCallPtr b = makeCall(QStringLiteral("b"));
    const VoIPState state = stateWith({ a, b });

    VoIPStateChange calling;
    calling.callingCallId = QStringLiteral("a");
    VoIPState next = state.copyWith(calling);
    calling.callingCallId = QStringLiteral("ghost"); // not in calls: not added
    next = next.copyWith(calling);
    calling.callingCallId = QStringLiteral("b");
    next = next.copyWith(calling);
    EXPECT_EQ(idsOf(*next.callingCalls), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(next.callingCalls, state.callingCalls); // the same map object

    VoIPStateChange connected;
    connected.endedCallingCallId = QStringLiteral("a");
    next = next.copyWith(connected);
    EXPECT_EQ(idsOf(*next.callingCalls), QStringList { QStringLiteral("b") });
    EXPECT_EQ(next.calls->size(), 2);

    VoIPStateChange ended;
    ended.endedCallId = std::optional<QString>(QStringLiteral("b"));
    next = next.copyWith(ended);
    EXPECT_TRUE(next.callingCalls->isEmpty());
    EXPECT_EQ(idsOf(*next.calls), QStringList { QStringLiteral("a") });
    EXPECT_EQ(next.endedCallId, QStringLiteral("b"));

    // A given "none" clears the field and removes nothing.
    VoIPStateChange cleared;
    cleared.endedCallId = std::optional<QString>();
    next = next.copyWith(cleared);
    EXPECT_FALSE(next.endedCallId.has_value());
    EXPECT_EQ(next.calls->size(), 1);
}

TEST(VoIPState, ActiveCallOutlivesItsRemovalUntilAnotherTakesItsPlace)
{
    const ExtendedCallPtr a = makeCall(QStringLiteral("a"));
    VoIPState state = stateWith({ a });
    VoIPStateChange active;
    active.activeCallId = QStringLiteral("a");
    state = state.copyWith(active);
    ASSERT_EQ(state.activeCall, a);

    VoIPStateChange ended;
    ended.id = QStringLiteral("a");
    ended.extendedStatus = ExtendedCallStatuses::ended;
    state = state.copyWith(ended);
    VoIPStateChange removed;
    removed.endedCallId = std::optional<QString>(QStringLiteral("a"));
    state = state.copyWith(removed);
    EXPECT_TRUE(state.calls->isEmpty());
    ASSERT_EQ(state.activeCall, a);
    EXPECT_EQ(state.activeCall->extendedStatus, ExtendedCallStatuses::ended);

    // Naming an id the map does not hold leaves no active call.
    active.activeCallId = QStringLiteral("a");
    EXPECT_EQ(state.copyWith(active).activeCall, nullptr);
}

TEST(VoIPState, DisableOutgoingCallFromFiveCalls)
{
    VoIPState state;
    for (int n = 1; n <= 4; ++n)
        state.calls->insert(QString::number(n), makeCall(QString::number(n)));
    EXPECT_FALSE(state.disableOutgoingCall());
    state.calls->insert(QStringLiteral("5"), makeCall(QStringLiteral("5")));
    EXPECT_TRUE(state.disableOutgoingCall());
}

TEST(VoIPState, DerivedQueriesKeepArrivalOrder)
{
    const ExtendedCallPtr talking = makeCall(QStringLiteral("talking"), ExtendedCallStatuses::progress);
    const ExtendedCallPtr held = makeCall(QStringLiteral("held"), ExtendedCallStatuses::progress,
        ExtendedCallTypes::incoming, true, QStringLiteral("300"));
    const ExtendedCallPtr ringing = makeCall(QStringLiteral("ringing"), ExtendedCallStatuses::connecting,
        ExtendedCallTypes::incoming, false, QStringLiteral("300"));
    const ExtendedCallPtr spy
        = makeCall(QStringLiteral("spy"), ExtendedCallStatuses::init, ExtendedCallTypes::deepLinkSpy);
    const ExtendedCallPtr heldActive
        = makeCall(QStringLiteral("heldActive"), ExtendedCallStatuses::progress, ExtendedCallTypes::outgoing, true);
    VoIPState state = stateWith({ talking, held, ringing, spy, heldActive });
    state.activeCall = heldActive;

    EXPECT_EQ(idsOf(state.getWaitingCalls()),
        (QStringList {
            QStringLiteral("held"), QStringLiteral("ringing"), QStringLiteral("spy"), QStringLiteral("heldActive") }));
    EXPECT_EQ(idsOf(state.getWaitingCallsWithoutActive()), QStringList { QStringLiteral("held") });
    EXPECT_EQ(state.getSpyCall(), spy);
    EXPECT_EQ(state.getCallByNumber(QStringLiteral("300")), held); // the first of two
    EXPECT_EQ(state.getCallByNumber(QStringLiteral("404")), nullptr);

    // The queries hand out copies: changing one leaves the state's map alone.
    CallMap waiting = state.getWaitingCalls();
    waiting.clear();
    EXPECT_EQ(state.calls->size(), 5);
    EXPECT_EQ(stateWith({ talking }).getSpyCall(), nullptr);
}

TEST(VoIPRules, DeclineRuleTable)
{
    const ExtendedCallPtr talking
        = makeCall(QStringLiteral("t"), ExtendedCallStatuses::progress, ExtendedCallTypes::incoming);
    const ExtendedCallPtr dialling = makeCall(QStringLiteral("d"), ExtendedCallStatuses::init);
    const ExtendedCallPtr dialConnecting
        = makeCall(QStringLiteral("c"), ExtendedCallStatuses::connecting, ExtendedCallTypes::powerDialer);
    const ExtendedCallPtr spyDialling
        = makeCall(QStringLiteral("s"), ExtendedCallStatuses::connecting, ExtendedCallTypes::deepLinkSpy);
    const ExtendedCallPtr ringing
        = makeCall(QStringLiteral("r"), ExtendedCallStatuses::connecting, ExtendedCallTypes::incoming);
    const ExtendedCallPtr ended = makeCall(QStringLiteral("e"), ExtendedCallStatuses::ended);
    struct Case {
        const char *name;
        bool declineInbound;
        bool isPriority;
        bool powerDialerRuns;
        const ExtendedCall *active;
        bool declined;
    };
    const std::vector<Case> cases = {
        { "neither setting, busy", false, false, true, talking.get(), false },
        { "decline inbound, connected call", true, false, false, talking.get(), true },
        { "decline inbound, dialling outgoing", true, false, false, dialling.get(), true },
        { "decline inbound, dialling power dialer", true, false, false, dialConnecting.get(), true },
        { "decline inbound, dialling listen-in", true, false, false, spyDialling.get(), true },
        { "decline inbound, another ringing", true, false, false, ringing.get(), false },
        { "decline inbound, ended active", true, false, false, ended.get(), false },
        { "decline inbound, no call", true, false, true, nullptr, false },
        { "priority, dialler runs", false, true, true, nullptr, true },
        { "priority, dialler idle and busy", false, true, false, talking.get(), false },
        { "both, dialler runs", true, true, true, nullptr, true },
        { "both, dialler idle and busy", true, true, false, talking.get(), true },
        { "both, dialler idle and free", true, true, false, ringing.get(), false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(shouldDeclineIncomingCall(c.declineInbound, c.isPriority, c.powerDialerRuns, c.active), c.declined)
            << c.name;
}

TEST(VoIPRules, RemoteNumberAndCrmLookupNumbers)
{
    EXPECT_EQ(callRemoteNumber(QStringLiteral("380671234567"), QStringLiteral("Ivan")), QStringLiteral("380671234567"));
    EXPECT_EQ(callRemoteNumber(QString(), QStringLiteral("Ivan")), QStringLiteral("Ivan"));
    EXPECT_EQ(callRemoteNumber(QString(), QString()), QStringLiteral("Unknown"));

    struct Case {
        const char *number;
        bool looked;
    };
    for (const Case &c :
        std::vector<Case> { { "12345", false }, { "123456", true }, { "alice_sip", false }, { "", false } })
        EXPECT_EQ(isCrmLookupNumber(QString::fromLatin1(c.number)), c.looked) << c.number;
}

TEST(VoIPRules, CollidingCallKeysGetASuffix)
{
    QSet<QString> taken;
    const auto isTaken = [&](const QString &key) { return taken.contains(key); };
    EXPECT_EQ(uniqueCallKey(QStringLiteral("u1"), isTaken), QStringLiteral("u1"));
    taken.insert(QStringLiteral("u1"));
    EXPECT_EQ(uniqueCallKey(QStringLiteral("u1"), isTaken), QStringLiteral("u1-2"));
    taken.insert(QStringLiteral("u1-2"));
    EXPECT_EQ(uniqueCallKey(QStringLiteral("u1"), isTaken), QStringLiteral("u1-3"));
}
