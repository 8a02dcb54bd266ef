/*
 * Checks the hotkey service without a display by giving it a fake desktop that stores
 * registrations in a map and fires them on request. A Fixture joins the two: the service reads its
 * on/off switches through a lambda, and the test changes those switches or the fake behind its
 * back. Apart from the first test, each one awaits ensureInitialized() before it registers,
 * because registration is refused until then.
 */
#include "services/hotkeys/hotkey_service.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Stands in for the desktop: remembers what is registered and can press it.
class FakeHotkeys : public GlobalHotkeys
{
public:
    bool registerHotkey(const HotKey &hotKey, std::function<void()> onPress) override
    {
        if (refuse)
            return false;
        // Keyed by identifier, so registering the same identifier again replaces the stored action
        // instead of adding a second one.
        registered[hotKey.identifier] = { hotKey.key, std::move(onPress) };
        return true;
    }
    // Answers true for an unknown identifier too, so removing something that was not registered
    // does not count as a failure.
    bool unregisterHotkey(const QString &identifier) override { return registered.erase(identifier) > 0 || true; }
    void unregisterAll() override
    {
        registered.clear();
        ++cleared;
    }
    void press(char key)
    {
        // Matches on the key letter alone; modifiers are not stored, so 'A' stands for the whole
        // combination.
        for (auto &[id, entry] : registered)
            if (entry.first == key)
                entry.second();
    }
    int count(char key) const
    {
        int n = 0;
        for (const auto &[id, entry] : registered)
            n += entry.first == key;
        return n;
    }
    std::map<QString, std::pair<char, std::function<void()>>> registered;
    bool refuse = false;
    int cleared = 0;
};

struct Fixture {
    std::shared_ptr<FakeHotkeys> desktop = std::make_shared<FakeHotkeys>();
    HotkeySwitches switches;
    // Declared last because members are initialised in this order and the service needs both
    // others. The lambda holds this, so a Fixture must not be copied or moved.
    HotkeyService service { [this] { return switches; }, desktop };
};

TEST(HotkeyService, RegistrationBeforeInitialisationIsRefused)
{
    Fixture f;
    EXPECT_FALSE(QCoro::waitFor(f.service.registerCallPickupHotkey([] {})));
    EXPECT_TRUE(f.desktop->registered.empty());
}

TEST(HotkeyService, InitialisationClearsLeftoversOnce)
{
    Fixture f;
    QCoro::waitFor(f.service.ensureInitialized());
    QCoro::waitFor(f.service.ensureInitialized());
    EXPECT_TRUE(f.service.isInitialized());
    EXPECT_EQ(f.desktop->cleared, 1);
}

TEST(HotkeyService, RegisteringTwiceKeepsOneRegistrationWithTheSecondAction)
{
    Fixture f;
    QCoro::waitFor(f.service.ensureInitialized());
    QStringList presses;
    EXPECT_TRUE(QCoro::waitFor(f.service.registerCallPickupHotkey([&] { presses << QStringLiteral("first"); })));
    EXPECT_TRUE(QCoro::waitFor(f.service.registerCallPickupHotkey([&] { presses << QStringLiteral("second"); })));
    // Counts by key, not by identifier, so a second registration under a new identifier would show
    // up here as 2.
    EXPECT_EQ(f.desktop->count('A'), 1);
    f.desktop->press('A');
    EXPECT_EQ(presses, QStringList { QStringLiteral("second") });
}

TEST(HotkeyService, SwitchedOffActionIsOnlyLoggedAndSwitchingOnNeedsNoNewRegistration)
{
    Fixture f;
    QCoro::waitFor(f.service.ensureInitialized());
    int answered = 0, ended = 0;
    QCoro::waitFor(f.service.registerCallPickupHotkey([&] { ++answered; }));
    QCoro::waitFor(f.service.registerCallDeclineEndHotkey([&] { ++ended; }));
    // Changed after registration: the press below is blocked although the fake still holds the
    // action, so the switch is read at press time.
    f.switches.isAcceptCallEnabled = false;
    f.desktop->press('A');
    f.desktop->press('D');
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(ended, 1);
    f.switches.isAcceptCallEnabled = true;
    f.desktop->press('A');
    EXPECT_EQ(answered, 1);
}

TEST(HotkeyService, RefusedCombinationAnswersFalse)
{
    Fixture f;
    QCoro::waitFor(f.service.ensureInitialized());
    // Set after initialisation, so the false answer comes from the registration itself and not
    // from a missing ensureInitialized().
    f.desktop->refuse = true;
    EXPECT_FALSE(QCoro::waitFor(f.service.registerCallDeclineEndHotkey([] {})));
}

TEST(HotkeyService, UnregisterAllFreesBothCombinations)
{
    Fixture f;
    QCoro::waitFor(f.service.ensureInitialized());
    QCoro::waitFor(f.service.registerCallPickupHotkey([] {}));
    QCoro::waitFor(f.service.registerCallDeclineEndHotkey([] {}));
    QCoro::waitFor(f.service.unregisterAll());
    EXPECT_TRUE(f.desktop->registered.empty());
}

} // namespace
