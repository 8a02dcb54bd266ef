/*
 * Pins down how the handler modes overlap, queue, drop or replace runs, and what closing does to
 * runs in progress. A gate holds a work item between its "start:" and "end:" trace entries, so a
 * test decides the finishing order by opening gates. add() runs a handler up to its first wait and
 * opening a gate resumes it at once, so the trace can be checked straight after either call.
 * Completion of close() needs the event loop.
 */
#include "example_bloc.h"

#include <QCoroTask>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// The gate starts closed and is shared, so both the test and the event keep it alive.
std::shared_ptr<Gate> gate()
{
    return std::make_shared<Gate>();
}

// Sets the flag only once the task of close() has finished. Both pointers must stay valid until
// then.
QCoro::Task<> closeAndMark(TaskBoardBloc *board, bool *closed)
{
    co_await board->close();
    *closed = true;
}

struct BoardFixture : ::testing::Test {
    std::unique_ptr<TaskBoardBloc> board = createBloc<TaskBoardBloc>();
    QList<BoardState> states;
    // Declared last and so destroyed first, before the list its callback writes to.
    QObject receiver;

    void SetUp() override
    {
        // The subscription begins after creation, so the initial loading state is not in the list.
        board->subscribe(&receiver, [this](const BoardState &state) { states.append(state); });
    }
    // One test has already closed the board by now, so close() must also complete when it is
    // called a second time.
    void TearDown() override { QCoro::waitFor(board->close()); }
};

} // namespace

TEST_F(BoardFixture, ConcurrentRunsInterleave)
{
    auto a = gate(), b = gate();
    board->add(ConcurrentWork { { "A", a } });
    board->add(ConcurrentWork { { "B", b } });
    // Both started before either finished.
    EXPECT_EQ(board->trace, (QStringList { "start:A", "start:B" }));
    // Opening B first makes the finishing order differ from the starting order. A then reads the
    // current state again and adds itself after B.
    b->open();
    a->open();
    EXPECT_EQ(board->trace, (QStringList { "start:A", "start:B", "end:B", "end:A" }));
    EXPECT_EQ(board->done(), (QStringList { "B", "A" }));
}

TEST_F(BoardFixture, SequentialRunsOneAfterAnotherInArrivalOrder)
{
    auto a = gate(), b = gate();
    board->add(SequentialWork { { "A", a } });
    board->add(SequentialWork { { "B", b } });
    // Without a gate C runs through as soon as its turn comes.
    board->add(SequentialWork { { "C", nullptr } });
    EXPECT_EQ(board->trace, (QStringList { "start:A" }));
    b->open(); // opening B early changes nothing: B has not started
    EXPECT_EQ(board->trace, (QStringList { "start:A" }));
    // This single call drains the queue: A ends, B starts and passes its open gate, then C runs.
    a->open();
    EXPECT_EQ(board->trace, (QStringList { "start:A", "end:A", "start:B", "end:B", "start:C", "end:C" }));
    EXPECT_EQ(board->done(), (QStringList { "A", "B", "C" }));
}

TEST_F(BoardFixture, DroppableDropsArrivalsWhileOneRuns)
{
    auto a = gate();
    board->add(DroppableWork { { "A", a } });
    board->add(DroppableWork { { "B", nullptr } });
    // This gate is never opened, so if C were queued and started, its start entry would remain and
    // D would be dropped.
    board->add(DroppableWork { { "C", gate() } });
    EXPECT_EQ(board->trace, (QStringList { "start:A" }));
    a->open();
    // Once A is done the next arrival runs again.
    board->add(DroppableWork { { "D", nullptr } });
    EXPECT_EQ(board->done(), (QStringList { "A", "D" }));
}

TEST_F(BoardFixture, RestartableIgnoresEmissionsOfTheReplacedRun)
{
    auto a = gate(), b = gate();
    board->add(RestartableWork { { "A", a } });
    board->add(RestartableWork { { "B", b } });
    EXPECT_EQ(board->trace, (QStringList { "start:A", "start:B" }));
    ASSERT_EQ(board->emitters.size(), 2u);
    // Replacing a run marks its emitter as done but does not stop the coroutine, which is why
    // "end:A" still shows up in the trace.
    EXPECT_TRUE(board->emitters[0].isDone());
    EXPECT_FALSE(board->emitters[1].isDone());
    b->open();
    a->open(); // the replaced run ends after the new one: its emission must not win
    EXPECT_EQ(board->trace, (QStringList { "start:A", "start:B", "end:B", "end:A" }));
    EXPECT_EQ(board->done(), (QStringList { "B" }));
    // Had A's emission counted, there would be a second state holding both B and A.
    EXPECT_EQ(states.size(), 1);
}

TEST_F(BoardFixture, EqualStateIsNotEmitted)
{
    board->add(EmitSameState {});
    EXPECT_TRUE(states.isEmpty());
    board->add(LoadBoard {});
    board->add(LoadBoard {}); // LoadedState{} again: equal
    board->add(EmitSameState {});
    // Four events emit, but only the step from loading to loaded changes the state.
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states[0], BoardState(LoadedState {}));
}

TEST_F(BoardFixture, SubscribersSeeEachEmittedStateInOrder)
{
    board->add(LoadBoard {});
    board->add(ConcurrentWork { { "A", nullptr } });
    board->add(ConcurrentWork { { "B", nullptr } });
    // The first entry is the empty loaded state; each work item then adds one more.
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states[1], BoardState(LoadedState { { "A" } }));
    EXPECT_EQ(states[2], BoardState(LoadedState { { "A", "B" } }));
}

TEST_F(BoardFixture, GuardedHandlerRunsOnlyInItsState)
{
    // The handler reads LoadedState with std::get, which would throw while loading, so the guard
    // has to hold it back.
    board->add(GuardedWork { "early" }); // still loading: dropped
    EXPECT_TRUE(states.isEmpty());
    board->add(LoadBoard {});
    board->add(GuardedWork { "late" });
    EXPECT_EQ(board->done(), (QStringList { "late" }));
}

TEST_F(BoardFixture, FailureInsideAHandlerIsContained)
{
    // The exception must neither escape from add() nor keep the board from handling the next
    // event.
    board->add(FailingWork {});
    board->add(ConcurrentWork { { "after", nullptr } });
    EXPECT_EQ(board->done(), (QStringList { "after" }));
}

TEST_F(BoardFixture, PresentationEventsAreOneShotAndNotState)
{
    QStringList toasts;
    board->subscribePresentation(&receiver, [&](const Toast &toast) { toasts.append(toast.text); });
    board->add(ShowToast { "saved" });
    board->add(ShowToast { "saved" }); // one-shot: equal events are each delivered
    EXPECT_EQ(toasts, (QStringList { "saved", "saved" }));
    EXPECT_TRUE(states.isEmpty());
}

TEST_F(BoardFixture, CloseWaitsForRunningHandlersAndIgnoresTheirEmissions)
{
    auto a = gate(), s1 = gate();
    board->add(ConcurrentWork { { "A", a } });
    board->add(SequentialWork { { "S1", s1 } });
    board->add(SequentialWork { { "S2", nullptr } }); // queued: dropped by close
    bool closedSignal = false;
    QObject::connect(board.get(), &BlocObject::closed, &receiver, [&] { closedSignal = true; });

    // The object counts as closed at once, while the returned task waits for the handlers still
    // running.
    auto closing = board->close();
    EXPECT_TRUE(board->isClosed());
    EXPECT_FALSE(closedSignal); // A and S1 still run
    a->open();
    EXPECT_FALSE(closedSignal);
    EXPECT_TRUE(board->done().isEmpty()); // A's emission came after close
    board->add(LoadBoard {}); // no more events
    for (const auto &emitter : board->emitters)
        EXPECT_TRUE(emitter.isDone());

    s1->open();
    // close() completes from the event loop once the last handler has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedSignal; }, 5000));
    EXPECT_TRUE(states.isEmpty());
    // S2 was waiting behind S1, and the end of S1 must not start it any more.
    EXPECT_FALSE(board->trace.contains("start:S2"));
}

TEST(BlocHandlerModes, CloseCompletesOnceTheLastHandlerEnds)
{
    auto board = createBloc<TaskBoardBloc>();
    auto a = gate();
    board->add(ConcurrentWork { { "A", a } });
    bool closed = false;
    auto closing = closeAndMark(board.get(), &closed);
    EXPECT_FALSE(closed);
    a->open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
}

TEST(BlocHandlerModes, CloseAndDestroyWaitsForTheRunningHandler)
{
    auto board = createBloc<TaskBoardBloc>();
    // A QPointer becomes null when its object is destroyed, so the test can watch the board after
    // giving up ownership.
    QPointer<QObject> alive(board.get());
    auto a = gate();
    board->add(ConcurrentWork { { "A", a } });
    closeAndDestroy(std::move(board));
    EXPECT_FALSE(alive.isNull()); // still running A
    a->open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
}
