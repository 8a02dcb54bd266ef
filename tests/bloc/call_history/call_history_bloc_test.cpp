// The call history against the simulator: the cached lists first and the
// fresher ones after the background refresh (on a hand-moved clock), the
// reloads when a call ends, when the connection comes back and once when the
// contact book first loads, and a failed load.
#include "call_history_fixture.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

TEST(CallHistoryBloc, CachedListsFirstThenTheFresherOnes)
{
    HistoryFixture f;
    // It starts in the loading state, which the first load keeps until the lists come.
    EXPECT_TRUE(std::holds_alternative<CallHistoryLoadingState>(f.history->state()));
    f.loadAndWait();
    ASSERT_EQ(f.historyStates.size(), 1);
    const QStringList first = f.myCallers();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(f.shown()->missedCallsList.isEmpty());
    EXPECT_EQ(f.shown()->telephonyData, &f.telephony);
    EXPECT_EQ(f.shown()->user.extensionNumber, testUser().extensionNumber);
    EXPECT_EQ(f.fetches(kCallList), 1);
    EXPECT_EQ(f.fetches(kMissed), 1);

    // A call made since; within five seconds the caches answer alone.
    f.reportCall({ { "caller", "214" }, { "dst", "380445550001" }, { "disposition", "ANSWERED" }, { "billsec", 31 },
        { "call_type", "out" } });
    f.advance(2);
    f.loadAndWait();
    f.idle();
    EXPECT_EQ(f.myCallers(), first);
    EXPECT_EQ(f.fetches(kCallList), 1);

    // Later: loading, the cached lists at once, then the fresher list with the call on top.
    f.advance(6);
    f.historyStates.clear();
    f.history->add(CallHistoryLoadEvent {});
    ASSERT_TRUE(spinUntil([&] { return f.myCallers().value(0) == QStringLiteral("214>380445550001"); }));
    ASSERT_GE(f.historyStates.size(), 3);
    EXPECT_TRUE(std::holds_alternative<CallHistoryLoadingState>(f.historyStates[0]));
    EXPECT_EQ(std::get<CallHistoryLoadedState>(f.historyStates[1]).myCallsList.size(), first.size());
    EXPECT_EQ(f.myCallers().mid(1), first);
    f.idle();
    EXPECT_EQ(f.loadingStates(), 1); // the fresh list came without a loading state
    EXPECT_EQ(f.fetches(kCallList), 2);
}

TEST(CallHistoryBloc, AFresherListThatArrivesWhileLoadingIsShown)
{
    HistoryFixture f;
    // The first load warms the call list; the missed calls fail and stay uncached.
    f.server.script(
        { { "method", kMissed }, { "error", { { "code", -32000 }, { "message", "reports down" } } }, { "times", 1 } });
    f.history->add(CallHistoryLoadEvent {});
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<CallHistoryErrorState>(f.history->state()); }));
    EXPECT_EQ(std::get<CallHistoryErrorState>(f.history->state()).message, QStringLiteral("reports down"));

    // The stale call list answers at once and refreshes in the background while
    // the missed calls are still on their way.
    f.advance(6);
    f.reportCall({ { "caller", "214" }, { "dst", "380445550002" }, { "call_type", "out" } });
    f.server.script({ { "method", kMissed }, { "delayMs", 1500 }, { "times", 1 } });
    f.loadAndWait();
    EXPECT_EQ(f.myCallers().value(0), QStringLiteral("214>380445550002"));
    EXPECT_EQ(f.fetches(kCallList), 2);
}

TEST(CallHistoryBloc, EachEndedCallReloadsOnce)
{
    HistoryFixture f;
    f.loadAndWait();
    // The first VoIP state after creation only primes the pair.
    f.voipBloc->add(voip_internal::TransportConnectingEvent {});
    f.idle();
    const int loads = f.loadingStates();
    EXPECT_EQ(loads, 0); // the first load leaves the initial loading state only

    f.voipBloc->add(voip_internal::BusyCallControlVoipEvent { QStringLiteral("call-1") });
    ASSERT_TRUE(spinUntil([&] { return f.loadingStates() == loads + 1 && f.shown(); }));
    // More VoIP states with the same ended call change nothing.
    f.voipBloc->add(voip_internal::TransportConnectedEvent {});
    f.voipBloc->add(voip_internal::BusyCallControlVoipEvent { QStringLiteral("call-1") });
    f.idle();
    EXPECT_EQ(f.loadingStates(), loads + 1);

    // The call that ended shows on top once the stale list was fetched anew.
    f.reportCall(
        { { "caller", "380671110000" }, { "dst", "214" }, { "disposition", "NO ANSWER" }, { "call_type", "in" } });
    f.advance(6);
    f.voipBloc->add(voip_internal::BusyCallControlVoipEvent { QStringLiteral("call-2") });
    ASSERT_TRUE(spinUntil([&] { return f.myCallers().value(0) == QStringLiteral("380671110000>214"); }));
    ASSERT_TRUE(spinUntil([&] {
        return f.shown() && !f.shown()->missedCallsList.isEmpty()
            && f.shown()->missedCallsList.front().caller == QStringLiteral("380671110000");
    }));
    EXPECT_EQ(f.loadingStates(), loads + 2);
}

TEST(CallHistoryBloc, TheContactBookFirstLoadRefreshesOnceWithColleaguesNames)
{
    HistoryFixture f;
    f.reportCall({ { "caller", "1100" }, { "dst", "214" }, { "call_type", "internal" }, { "billsec", 12 } });
    f.loadAndWait();
    ASSERT_EQ(f.myCallers().value(0), QStringLiteral("1100>214"));
    EXPECT_TRUE(f.shown()->myCallsList.front().clientName.isEmpty());

    f.bloc->add(ContactBookLoadEvent {});
    ASSERT_TRUE(f.waitLoaded());
    const std::optional<Employee> colleague = employeeByExtension(*f.loaded(), QStringLiteral("1100"));
    ASSERT_TRUE(colleague);
    ASSERT_TRUE(spinUntil([&] { return f.shown() && f.shown()->myCallsList.front().clientName == colleague->fio; }));
    EXPECT_EQ(f.fetches(kCallList), 2);
    EXPECT_EQ(f.fetches(kMissed), 2);

    // Later loads of the contact book trigger nothing.
    f.bloc->add(ContactBookLoadEvent {});
    f.idle(400);
    EXPECT_EQ(f.fetches(kCallList), 2);
    EXPECT_EQ(f.loadingStates(), 1);
}

TEST(CallHistoryBloc, InternalCallsNameTheOtherPartyWhicheverSidePlacedThem)
{
    // The signed-in employee is extension 214 (SIP name sip301_orv).
    HistoryFixture f;
    f.reportCall({ { "caller", "214" }, { "dst", "1100" }, { "call_type", "internal" }, { "billsec", 9 } });
    f.reportCall(
        { { "caller", "1101" }, { "dst", "sip:sip301_orv@pbx.local" }, { "call_type", "internal" }, { "billsec", 4 } });
    f.bloc->add(ContactBookLoadEvent {});
    ASSERT_TRUE(f.waitLoaded());
    const std::optional<Employee> called = employeeByExtension(*f.loaded(), QStringLiteral("1100"));
    const std::optional<Employee> calling = employeeByExtension(*f.loaded(), QStringLiteral("1101"));
    ASSERT_TRUE(called && calling);
    // The contact book's first load reloads the history with colleagues' names.
    ASSERT_TRUE(spinUntil([&] {
        return f.shown() && f.shown()->myCallsList.size() >= 2 && !f.shown()->myCallsList[0].clientName.isEmpty();
    }));
    const MyCall &received = f.shown()->myCallsList[0];
    EXPECT_EQ(received.employeeSide, InternalCallSide::received);
    EXPECT_EQ(received.getCallerNumber(), QStringLiteral("1101"));
    EXPECT_EQ(received.clientName, calling->fio);
    const MyCall &placed = f.shown()->myCallsList[1];
    EXPECT_EQ(placed.employeeSide, InternalCallSide::placed);
    EXPECT_EQ(placed.getCallerNumber(), QStringLiteral("1100")); // called back, never ourselves
    EXPECT_EQ(placed.clientName, called->fio);
}

TEST(CallHistoryBloc, AFailedLoadEndsWhenTheConnectionComesBack)
{
    HistoryFixture f;
    f.server.script(
        { { "path", kCallList }, { "status", 500 }, { "body", { { "message", "Internal error" } } }, { "times", 1 } });
    f.history->add(CallHistoryLoadEvent {});
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<CallHistoryErrorState>(f.history->state()); }));
    EXPECT_FALSE(std::get<CallHistoryErrorState>(f.history->state()).message.isEmpty());
    // Nothing stale from the failed load stays behind: the next answer is the list.
    f.historyInternet.notify(&InternetConnectionListener::onInternetOnline);
    ASSERT_TRUE(spinUntil([&] { return f.shown() != nullptr; }));
    EXPECT_FALSE(f.myCallers().isEmpty());
}

TEST(CallHistoryBloc, ARefreshThatEndsAfterCloseIsIgnored)
{
    auto f = std::make_unique<HistoryFixture>();
    f->loadAndWait();
    f->advance(6);
    const Json late = Json::array({ { { "calldate", "2026-12-17 10:00:00" }, { "caller", "214" },
        { "dst", "380445550003" }, { "disposition", "ANSWERED" }, { "billsec", 3 }, { "call_type", "out" } } });
    f->server.script(
        { { "path", kCallList }, { "delayMs", 300 }, { "status", 200 }, { "body", late }, { "times", 1 } });
    f->history->add(CallHistoryLoadEvent {});
    ASSERT_TRUE(spinUntil([&] { return f->shown() != nullptr; }));
    waitOrThrow(f->history->close());
    const qsizetype states = f->historyStates.size();
    f->idle(600);
    EXPECT_EQ(f->fetches(kCallList), 2); // the background refresh asked; its late answer changes nothing
    EXPECT_EQ(f->historyStates.size(), states);
}
