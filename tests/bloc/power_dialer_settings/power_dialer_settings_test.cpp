// The power-dialer settings page offscreen over a settings repository in
// memory: what it shows, and what each choice stores.
#include "../voip/voip_test_support.h"
#include "bloc/power_dialer_settings/power_dialer_settings_bloc.h"
#include "bloc/power_dialer_settings/power_dialer_settings_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Puts a settings repository over in-memory storage and stores the default tree before a page is
// built. The tests act on the page's widgets and read the result through stored(), so a choice has
// to pass through the page's bloc and the repository to be seen. The storage backs both providers,
// and the repository is built on those two, which is why the members are declared in this order.
struct SettingsHarness {
    SettingsHarness()
        : storage(std::make_shared<VoIPMemoryStorage>())
        , userData(std::make_shared<UserDataProvider>(storage))
        , settingsData(std::make_shared<SettingsDataProvider>(storage))
        , settings(settingsData, userData)
    {
        settingsData->setSettings(Settings::defaultState());
    }
    // Returns a copy, so a value read earlier does not change with a later save. The tree must
    // hold a power-dialer branch, since the pointer is followed unchecked.
    PowerDialerSettings stored() const { return *settings.getSettings().powerDialerSettings; }

    std::shared_ptr<VoIPMemoryStorage> storage;
    std::shared_ptr<UserDataProvider> userData;
    std::shared_ptr<SettingsDataProvider> settingsData;
    SettingsRepository settings;
};

} // namespace

TEST(PowerDialerSettingsView, ShowsTheStoredValues)
{
    SettingsHarness h;
    Settings tree = h.settings.getSettings();
    // None of the three values is the default (60, 30 and false), so a page that showed defaults
    // would fail. A new object is put into the tree because copies of the tree may share the old
    // one.
    tree.powerDialerSettings = std::make_shared<PowerDialerSettings>(PowerDialerSettings { "180", "45", true });
    h.settingsData->setSettings(tree);
    PowerDialerSettingsView view(h.settings);
    EXPECT_EQ(view.timeoutList()->currentText(), "180");
    EXPECT_EQ(view.dialingDurationList()->currentText(), "45");
    EXPECT_TRUE(view.rejectBox()->isChecked());
    QStringList timeouts;
    for (int i = 0; i < view.timeoutList()->count(); ++i)
        timeouts << view.timeoutList()->itemText(i);
    // The choices are compared as text and in order, in the same form in which the settings keep
    // them.
    EXPECT_EQ(timeouts, (QStringList { "1", "10", "30", "60", "120", "180", "300" }));
    EXPECT_EQ(view.dialingDurationList()->count(), 3);
}

TEST(PowerDialerSettingsView, EachChoiceStoresItsOneField)
{
    struct Case {
        const char *why;
        std::function<void(PowerDialerSettingsView &)> act;
        PowerDialerSettings expected;
    };
    // Each expected value is the default 60, 30, false with one field changed. The combo box
    // signal is emitted directly, as if the user had picked the entry, without moving the box's
    // own selection. Picking the current value again must leave the settings as they were.
    const Case cases[] = {
        { "timeout 300", [](PowerDialerSettingsView &v) { v.timeoutList()->textActivated(QStringLiteral("300")); },
            { "300", "30", false } },
        { "dialing duration 20",
            [](PowerDialerSettingsView &v) { v.dialingDurationList()->textActivated(QStringLiteral("20")); },
            { "60", "20", false } },
        { "reject ticked", [](PowerDialerSettingsView &v) { v.rejectBox()->click(); }, { "60", "30", true } },
        { "the selected value again",
            [](PowerDialerSettingsView &v) { v.timeoutList()->textActivated(QStringLiteral("60")); },
            { "60", "30", false } },
    };
    for (const Case &c : cases) {
        SettingsHarness h;
        // Held by pointer so that the page can be destroyed before the harness it works on.
        auto view = std::make_unique<PowerDialerSettingsView>(h.settings);
        c.act(*view);
        // The choice is stored asynchronously, so the result is waited for.
        ASSERT_TRUE(waitFor([&] { return h.stored() == c.expected; })) << c.why;
        const PowerDialerSettingsState shown = view->bloc()->state();
        EXPECT_EQ(shown,
            (PowerDialerSettingsState {
                {}, c.expected.timeoutBetweenCalls, c.expected.dialingDuration, c.expected.isPriority }))
            << c.why;
        // The rest of the tree stays as it was.
        Settings expectedTree = Settings::defaultState();
        // Starts from the defaults and replaces only this branch, so a change to any other field
        // that reaches the JSON shows up as a difference.
        expectedTree.powerDialerSettings = std::make_shared<PowerDialerSettings>(c.expected);
        EXPECT_EQ(h.settings.getSettings().toJson(), expectedTree.toJson()) << c.why;
        view.reset();
        // Lets work still queued by the page run while the repository exists.
        QApplication::processEvents();
    }
}
