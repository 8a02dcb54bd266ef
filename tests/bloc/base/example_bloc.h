#pragma once

// An example state object built on the base: a task board that loads, then
// records the work items it has finished. Each kind of work has its own mode.

#include "bloc/base_bloc.h"
#include "test_gate.h"

#include <QStringList>
#include <stdexcept>

namespace telvana::test
{

struct LoadingState {
    bool operator==(const LoadingState &) const = default;
};
struct LoadedState {
    QStringList done;
    bool operator==(const LoadedState &) const = default;
};
using BoardState = std::variant<LoadingState, LoadedState>;

// A work item: its name, and an optional gate that holds it half-way.
struct Work {
    QString name;
    std::shared_ptr<Gate> gate;
};
struct ConcurrentWork : Work {
};
struct SequentialWork : Work {
};
struct DroppableWork : Work {
};
struct RestartableWork : Work {
};
struct LoadBoard {
};
struct EmitSameState {
};
struct FailingWork {
};
struct GuardedWork {
    QString name;
};
struct ShowToast {
    QString text;
};
using BoardEvent = std::variant<ConcurrentWork, SequentialWork, DroppableWork, RestartableWork, LoadBoard,
    EmitSameState, FailingWork, GuardedWork, ShowToast>;

struct Toast {
    QString text;
};

class TaskBoardBloc : public BaseBloc<BoardEvent, BoardState, Toast>
{
public:
    TaskBoardBloc()
        : BaseBloc(LoadingState {})
    {
        on<ConcurrentWork>(&TaskBoardBloc::onConcurrentWork);
        on<SequentialWork>(&TaskBoardBloc::onSequentialWork, EventMode::sequential);
        on<DroppableWork>(&TaskBoardBloc::onDroppableWork, EventMode::droppable);
        on<RestartableWork>(&TaskBoardBloc::onRestartableWork, EventMode::restartable);
        on<LoadBoard>(&TaskBoardBloc::onLoadBoard);
        on<EmitSameState>(&TaskBoardBloc::onEmitSameState);
        on<FailingWork>(&TaskBoardBloc::onFailingWork);
        onIf<GuardedWork, LoadedState>(&TaskBoardBloc::onGuardedWork);
        on<ShowToast>(&TaskBoardBloc::onShowToast);
    }

    // What the handlers did, in order: "start:A", "end:A", ...
    QStringList trace;
    // The emitters of the runs, to look at isDone() afterwards.
    std::vector<Emitter> emitters;

    QStringList done() const
    {
        const auto *loaded = std::get_if<LoadedState>(&state());
        return loaded ? loaded->done : QStringList {};
    }

private:
    QCoro::Task<> work(Work item, Emitter emitter)
    {
        emitters.push_back(emitter);
        trace.append(QStringLiteral("start:") + item.name);
        if (item.gate)
            co_await item.gate->wait();
        trace.append(QStringLiteral("end:") + item.name);
        // Read the state again: other handlers may have emitted meanwhile.
        LoadedState next
            = std::holds_alternative<LoadedState>(state()) ? std::get<LoadedState>(state()) : LoadedState {};
        next.done.append(item.name);
        emitter(next);
    }

    QCoro::Task<> onConcurrentWork(ConcurrentWork event, Emitter emitter) { return work(event, emitter); }
    QCoro::Task<> onSequentialWork(SequentialWork event, Emitter emitter) { return work(event, emitter); }
    QCoro::Task<> onDroppableWork(DroppableWork event, Emitter emitter) { return work(event, emitter); }
    QCoro::Task<> onRestartableWork(RestartableWork event, Emitter emitter) { return work(event, emitter); }

    QCoro::Task<> onLoadBoard(LoadBoard, Emitter emitter)
    {
        emitter(LoadedState {});
        co_return;
    }

    QCoro::Task<> onEmitSameState(EmitSameState, Emitter emitter)
    {
        emitter(state());
        co_return;
    }

    QCoro::Task<> onFailingWork(FailingWork, Emitter)
    {
        throw std::runtime_error("broken work item");
        co_return;
    }

    QCoro::Task<> onGuardedWork(GuardedWork event, Emitter emitter)
    {
        auto next = std::get<LoadedState>(state());
        next.done.append(event.name);
        emitter(next);
        co_return;
    }

    QCoro::Task<> onShowToast(ShowToast event, Emitter emitter)
    {
        emitter.presentation(Toast { event.text });
        co_return;
    }
};

} // namespace telvana::test
