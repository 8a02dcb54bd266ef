#pragma once

// The one way every settings state object reads and writes the settings tree.
//
//   class HotkeysSettingsBloc : public SettingsBloc<HotkeysSettingsEvent, HotkeysSettingsState> {
//   public:
//       explicit HotkeysSettingsBloc(SettingsRepository &repository)
//           : SettingsBloc(repository, [](const Settings &s) { return
//           HotkeysSettingsState::fromSettings(s.hotkeysSettings); })
//       {
//           on<HotkeysSettingsUpdateAnswerEvent>(&HotkeysSettingsBloc::_hotkeysSettingsUpdateAnswerEvent);
//       }
//   private:
//       QCoro::Task<> _hotkeysSettingsUpdateAnswerEvent(HotkeysSettingsUpdateAnswerEvent event, Emitter emitter)
//       {
//           // Name the callbacks first: g++ 12 miscompiles lambdas built inside a co_await.
//           auto write = [v = event.value](Settings &s) { s.hotkeysSettings.answer = v; };
//           auto show = [v = event.value](HotkeysSettingsState &st) { st.answer = v; };
//           co_await updateSetting(QStringLiteral("_hotkeysSettingsUpdateAnswerEvent"), emitter, write, show);
//       }
//   };
//
// Each update reads the whole stored tree again right before it replaces its
// one field and stores the tree, with nothing awaited in between: several
// state objects (two pages, the application settings of the "/core" route,
// the core state object's device writes) never undo each other's changes.

#include "bloc/base_bloc.h"
#include "models/settings.h"
#include "repositories/settings_repository.h"

#include <functional>

namespace telvana
{

template <class Event, class State, class Presentation = NoPresentationEvent>
class SettingsBloc : public BaseBloc<Event, State, Presentation>
{
    using Base = BaseBloc<Event, State, Presentation>;

public:
    using typename Base::Emitter;
    using InitialState = std::function<State(const Settings &)>;

    SettingsRepository &settingsRepository() const { return m_repository; }

protected:
    // Reads the stored tree once for the initial state and writes the debug
    // line "constructor"; the derived constructor registers its handlers.
    SettingsBloc(SettingsRepository &repository, const InitialState &initial, QObject *parent = nullptr)
        : Base(initial(repository.getSettings()), parent)
        , m_repository(repository)
    {
        log.d(this, QStringLiteral("constructor"));
    }

    // The update step of a handler named `handler`: the debug line, the tree
    // read again, `writeField` replaces the one field, the tree stored, then
    // the current state with `showField` applied emitted. A failure is logged
    // at error level under the handler's name and nothing is emitted; returns
    // whether the tree was stored.
    QCoro::Task<bool> updateSetting(QString handler, Emitter emitter, std::function<void(Settings &)> writeField,
        std::function<void(State &)> showField)
    {
        log.d(this, handler);
        bool stored = false;
        try {
            Settings tree = m_repository.getSettings();
            writeField(tree);
            // Completes at once: the store's in-memory copy answers the next read.
            co_await m_repository.setSettings(std::move(tree));
            stored = true;
            State next = this->state();
            showField(next);
            emitter(std::move(next));
        } catch (const std::exception &error) {
            log.e(this, handler, error);
        }
        co_return stored;
    }

private:
    SettingsRepository &m_repository;
};

} // namespace telvana
