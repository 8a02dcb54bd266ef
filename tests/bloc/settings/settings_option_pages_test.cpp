// The option pages of the settings menu, offscreen: each shows the stored
// tree and stores a change at once, where its reader finds it.
#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_call_history/call_history_settings_view.h"
#include "bloc/settings/settings_hotkeys/hotkeys_settings_bloc.h"
#include "bloc/settings/settings_hotkeys/hotkeys_settings_view.h"
#include "bloc/settings/settings_vistrel/vistrel_settings_view.h"
#include "settings_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Reads the whole tree, changes a copy and writes it back, so fields the change leaves alone keep
// their values. A failed ASSERT here leaves only this helper, not the calling test.
void storeTree(SettingsFixture &fixture, const std::function<void(Settings &)> &change)
{
    Settings tree = fixture.stored();
    change(tree);
    bool done = false;
    // The lambda object dies at the end of this statement, so a capture would dangle once the
    // coroutine suspends. Parameters live in the coroutine frame instead: the tree by value, the
    // repository and the flag by reference.
    [](SettingsRepository &repository, Settings t, bool &flag) -> QCoro::Task<> {
        co_await repository.setSettings(std::move(t));
        flag = true;
    }(fixture.settings, tree, done);
    ASSERT_TRUE(eventually([&] { return done; }));
}

// Chooses the item of that text as a user does (the list reports a choice, not a redraw).
void choose(SettingsDropdownWidget *list, const QString &text)
{
    QComboBox *combo = list->comboBox();
    const int index = combo->findText(text);
    // findText gives -1 for a text the list does not offer, so a wrong test value stops here.
    ASSERT_GE(index, 0) << text.toStdString();
    // Setting the index in code does not emit activated, which Qt keeps for user choices, so the
    // signal is raised by hand on the next line.
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

} // namespace

TEST(VistrelSettingsPage, ShowsTheStoredTreeAndStoresEachChoiceAtOnce)
{
    SettingsFixture fixture;
    storeTree(fixture, [](Settings &s) {
        s.vistrelSettings.periodInDays = "14";
        s.vistrelSettings.sessionsLimit = "25";
        s.vistrelSettings.enabledAllSessionsForPeriod = false;
    });
    VistrelSettingsView view(fixture.settings, [] {});
    VistrelSettingsViewWidget *w = view.content();
    EXPECT_EQ(w->periodList()->comboBox()->currentText(), "14");
    EXPECT_EQ(w->sessionsList()->comboBox()->currentText(), "25");
    // This switch and topPages were not touched by storeTree, so they show their defaults, which
    // are on.
    EXPECT_TRUE(w->generalInfo()->isChecked());
    EXPECT_FALSE(w->allSessions()->isChecked());
    EXPECT_TRUE(w->topPages()->isChecked());

    choose(w->periodList(), "28");
    ASSERT_TRUE(eventually([&] { return fixture.stored().vistrelSettings.periodInDays == "28"; }));
    choose(w->sessionsList(), "5");
    ASSERT_TRUE(eventually([&] { return fixture.stored().vistrelSettings.sessionsLimit == "5"; }));
    // Every switch off: the insight card draws none of its blocks.
    w->generalInfo()->checkBox()->click();
    w->topPages()->checkBox()->click();
    // Two clicks are enough for three flags, because the stored tree already had all sessions off.
    ASSERT_TRUE(eventually([&] {
        // One copy, so the three flags are judged from the same read.
        const VistrelSettings s = fixture.stored().vistrelSettings;
        return !s.enabledGeneralInfo && !s.enabledTopPagesForPeriod && !s.enabledAllSessionsForPeriod;
    }));
    EXPECT_EQ(fixture.stored().vistrelSettings.periodInDays, "28"); // earlier choices stay
    EXPECT_FALSE(w->generalInfo()->isChecked());
}

// "90" is not among the offered periods. The list then has index -1 instead of falling back to
// another entry, and choosing "1" from that empty selection still reaches the store.
TEST(VistrelSettingsPage, AValueNotOfferedSelectsNothingAndAChoiceStillStores)
{
    SettingsFixture fixture;
    storeTree(fixture, [](Settings &s) { s.vistrelSettings.periodInDays = "90"; });
    VistrelSettingsView view(fixture.settings, [] {});
    EXPECT_EQ(view.content()->periodList()->currentIndex(), -1);
    choose(view.content()->periodList(), "1");
    ASSERT_TRUE(eventually([&] { return fixture.stored().vistrelSettings.periodInDays == "1"; }));
}

TEST(CallHistorySettingsPage, ShowsAndStoresPeriodAndLimit)
{
    SettingsFixture fixture;
    storeTree(fixture, [](Settings &s) { s.callHistorySettings.callsLimit = "50"; });
    // Held by pointer so the test can destroy the page halfway through.
    auto view = std::make_unique<CallHistorySettingsView>(fixture.settings, [] {});
    // Only the limit was stored, so "7" is the default period.
    EXPECT_EQ(view->content()->periodList()->comboBox()->currentText(), "7");
    EXPECT_EQ(view->content()->limitList()->comboBox()->currentText(), "50");
    choose(view->content()->periodList(), "60");
    choose(view->content()->limitList(), "100");
    // The two choices were made with no wait between them, so this also checks that storing the
    // limit does not bring back the old period.
    ASSERT_TRUE(eventually([&] {
        const CallHistorySettings s = fixture.stored().callHistorySettings;
        return s.periodInDays == "60" && s.callsLimit == "100";
    }));
    // Leaving right after a choice keeps it; the next visit shows it.
    view.reset();
    CallHistorySettingsView again(fixture.settings, [] {});
    EXPECT_EQ(again.content()->periodList()->comboBox()->currentText(), "60");
    EXPECT_EQ(again.content()->limitList()->comboBox()->currentText(), "100");
}

// The flags arrive asynchronously, so the rows are read only once loading has ended. The decline
// flag then goes on, off and on again, with a wait after each click so that every write is seen on
// its own.
TEST(HotkeysSettingsPage, LoadsTheFlagsThenStoresEachToggle)
{
    SettingsFixture fixture;
    storeTree(fixture, [](Settings &s) { s.hotkeysSettings.isDeclineEndCallEnabled = true; });
    HotkeysSettingsView view(fixture.settings, [] {});
    ASSERT_TRUE(eventually([&] { return !view.content()->isLoading(); }));
    SettingsCheckboxWidget *answer = view.content()->row(HotkeysSettingsAction::answerCall);
    SettingsCheckboxWidget *decline = view.content()->row(HotkeysSettingsAction::declineEndCall);
    EXPECT_FALSE(answer->isChecked());
    EXPECT_TRUE(decline->isChecked());
    EXPECT_EQ(view.content()->shownCombination(HotkeysSettingsAction::answerCall), "Ctrl+Shift+A");
    EXPECT_EQ(view.content()->shownCombination(HotkeysSettingsAction::declineEndCall), "Ctrl+Shift+D");

    answer->checkBox()->click();
    ASSERT_TRUE(eventually([&] { return fixture.stored().hotkeysSettings.isAcceptCallEnabled; }));
    decline->checkBox()->click();
    ASSERT_TRUE(eventually([&] { return !fixture.stored().hotkeysSettings.isDeclineEndCallEnabled; }));
    decline->checkBox()->click();
    ASSERT_TRUE(eventually([&] { return fixture.stored().hotkeysSettings.isDeclineEndCallEnabled; }));
    EXPECT_TRUE(decline->isChecked());
    // The answer flag, set first, must survive the two later writes of the decline flag.
    EXPECT_TRUE(fixture.stored().hotkeysSettings.isAcceptCallEnabled);
}

// Drives the bloc without a view, because the case needs a toggle sent before any load event.
TEST(HotkeysSettingsPage, AToggleBeforeTheFlagsAreLoadedIsDropped)
{
    SettingsFixture fixture;
    auto bloc = createBloc<HotkeysSettingsBloc>(fixture.settings);
    bloc->add(SettingsHotkeysToggleAcceptCallEvent { true });
    // One pass of the event loop gives the toggle its chance to act. The state must still be
    // loading afterwards.
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::holds_alternative<SettingsHotkeysLoadingState>(bloc->state()));
    EXPECT_FALSE(fixture.stored().hotkeysSettings.isAcceptCallEnabled);
    bloc->add(SettingsHotkeysLoad {});
    ASSERT_TRUE(eventually([&] { return std::holds_alternative<SettingsHotkeysLoadedState>(bloc->state()); }));
    // Both flags are false, so the early toggle was not kept and replayed after loading.
    EXPECT_EQ(std::get<SettingsHotkeysLoadedState>(bloc->state()), (SettingsHotkeysLoadedState { false, false }));
    // The bloc works on the fixture's repository, so it is closed while the fixture is still
    // alive.
    closeAndDestroy(std::move(bloc));
}
