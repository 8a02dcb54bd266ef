// The settings state objects against an in-memory store: each handler stores
// only its own field into the freshly read tree.
#include "app/app_window_manager.h"
#include "app/window_host.h"
#include "bloc/settings/settings_application/application_settings_bloc.h"
#include "bloc/settings/settings_menu.h"
#include "settings_fixture.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// A window as the window manager drives it, recording always-on-top.
class RecordingWindow : public WindowHost
{
public:
    bool isFullScreen() const override { return false; }
    void leaveFullScreen() override { }
    bool isMaximized() const override { return false; }
    void unmaximize() override { }
    bool isMinimized() const override { return false; }
    void restore() override { }
    QSize size() const override { return m_size; }
    void setSize(const QSize &size) override { m_size = size; }
    void setMinimumSize(const QSize &) override { }
    void setMaximumSize(const QSize &) override { }
    void setResizable(bool) override { }
    // Appends instead of overwriting, so a test can check how often the window was told as well as
    // the last value.
    void setAlwaysOnTop(bool value) override { onTop.append(value); }
    // Reports false until the first call, then the latest recorded value.
    bool isAlwaysOnTop() const override { return !onTop.isEmpty() && onTop.last(); }
    void setTitle(const QString &) override { }
    void show() override { }
    void focus() override { }
    void close() override { }
    void setPreventClose(bool) override { }
    void setCloseRequestHandler(std::function<void()>) override { }

    QList<bool> onTop;
    QSize m_size { 400, 710 };
};

void closeBloc(ApplicationSettingsBloc &bloc)
{
    // Closing is asynchronous; waiting here lets it finish while the store and window manager the
    // bloc was built with still exist.
    waitOrThrow(bloc.close());
}

} // namespace

TEST(ApplicationSettingsBloc, EachEventStoresItsFieldAndShowsIt)
{
    // The expected value is the whole record, so a handler that disturbs a field other than its
    // own fails the comparison too.
    struct Case {
        const char *name;
        ApplicationSettingsEvent event;
        ApplicationSettings expected;
    };
    // The defaults are on top, "en", 400 by 710; each expected record below differs from them only
    // in what its event carries.
    const ApplicationSettings defaults;
    const Case cases[] = {
        { "always on top off", ApplicationSettingsUpdateAlwaysOnTopEvent { false }, { false, "en", 400, 710 } },
        { "language", ApplicationSettingsUpdateLangEvent { QStringLiteral("pl") }, { true, "pl", 400, 710 } },
        { "window size", ApplicationSettingsUpdateAppSizeEvent { 512.5, 640 }, { true, "en", 512.5, 640 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so that no case starts from the change of the one before.
        SettingsFixture fixture;
        AppWindowManager window;
        ApplicationSettingsBloc bloc(fixture.settings, window);
        EXPECT_EQ(bloc.state(), ApplicationSettingsState::fromSettings(defaults));
        bloc.add(c.event);
        // The handler's write is asynchronous, so the store is polled. The state is then compared
        // without a further wait, which requires it to be up to date by the time the polling sees
        // the stored change.
        EXPECT_TRUE(eventually([&] { return fixture.stored().applicationSettings == c.expected; }));
        EXPECT_EQ(bloc.state(), ApplicationSettingsState::fromSettings(c.expected));
        closeBloc(bloc);
    }
}

TEST(ApplicationSettingsBloc, TwoInstancesAndOtherWritersKeepEachOthersChanges)
{
    SettingsFixture fixture;
    AppWindowManager window;
    // The "/core" instance and the page's instance, both built from the same stored tree.
    ApplicationSettingsBloc core(fixture.settings, window);
    // Both instances start with the defaults as their state. From here on each one's state falls
    // behind whatever the other writes.
    ApplicationSettingsBloc page(fixture.settings, window);

    page.add(ApplicationSettingsUpdateLangEvent { QStringLiteral("uk") });
    core.add(ApplicationSettingsUpdateAppSizeEvent { 600, 800 });
    // Another page stores a field of another sub-record meanwhile.
    Settings other = fixture.stored();
    other.debugSettings.registrationServer = QStringLiteral("sip.example.net");
    // The whole tree is written, not just the changed field, so this stands for a writer that
    // knows nothing of the two instances.
    waitOrThrow(fixture.settings.setSettings(other));
    // The page was built before the size and the server were stored. If its handler wrote back a
    // tree kept since then, both would be lost; reading the store afresh keeps them.
    page.add(ApplicationSettingsUpdateAlwaysOnTopEvent { false });

    // Waiting for the last event's field is enough, as the checks below look at the results of the
    // earlier steps in the same stored tree.
    EXPECT_TRUE(eventually([&] { return !fixture.stored().applicationSettings.alwaysOnTop; }));
    const Settings stored = fixture.stored();
    // One record put together from three events: the language and always-on-top came from the
    // page, 600 by 800 from the other instance.
    EXPECT_EQ(stored.applicationSettings, (ApplicationSettings { false, QStringLiteral("uk"), 600, 800 }));
    EXPECT_EQ(stored.debugSettings.registrationServer, QStringLiteral("sip.example.net"));
    // Nobody reads the "/core" instance's state: it does not follow the page.
    EXPECT_EQ(core.state().lang, QStringLiteral("en"));
    // Its own event did reach its state, so the old language above comes from not following the
    // page, not from a state that never changes.
    EXPECT_EQ(core.state().appWidth, 600);

    // A page opened again starts from what is stored, not from an earlier visit.
    ApplicationSettingsBloc reopened(fixture.settings, window);
    EXPECT_EQ(reopened.state(), (ApplicationSettingsState { false, QStringLiteral("uk"), 600, 800 }));
    closeBloc(core);
    closeBloc(page);
    closeBloc(reopened);
}

TEST(ApplicationSettingsBloc, AlwaysOnTopReachesTheWindowOnceTheWindowManagerRuns)
{
    SettingsFixture fixture;
    RecordingWindow host;
    AppWindowManager window;
    ApplicationSettingsBloc bloc(fixture.settings, window);

    // Not initialised: only stored.
    bloc.add(ApplicationSettingsUpdateAlwaysOnTopEvent { false });
    EXPECT_TRUE(eventually([&] { return !fixture.stored().applicationSettings.alwaysOnTop; }));
    EXPECT_TRUE(host.onTop.isEmpty());

    // The host is attached before initialisation, and only after both does the manager pass values
    // on to it.
    window.setWindowHost(&host);
    waitOrThrow(window.ensureInitialized());
    ASSERT_TRUE(window.initialized());
    bloc.add(ApplicationSettingsUpdateAlwaysOnTopEvent { true });
    EXPECT_TRUE(eventually([&] { return !host.onTop.isEmpty(); }));
    // Exactly one entry: neither attaching the host nor initialising replayed the false stored
    // earlier.
    EXPECT_EQ(host.onTop, QList<bool> { true });
    bloc.add(ApplicationSettingsUpdateAlwaysOnTopEvent { false });
    // The size is what to wait for, since the list holds one entry until the second event has
    // reached the window.
    EXPECT_TRUE(eventually([&] { return host.onTop.size() == 2; }));
    EXPECT_FALSE(host.isAlwaysOnTop());
    EXPECT_FALSE(fixture.stored().applicationSettings.alwaysOnTop);
    closeBloc(bloc);
    // The manager was given a plain pointer to a local object, so it is detached before the locals
    // are destroyed.
    window.setWindowHost(nullptr);
}

TEST(ApplicationSettingsBloc, AnUnknownStoredLanguageSelectsNoEntry)
{
    // The index is the position in the list of codes checked below: "en" is 0, "uk" 1, "bg" 2,
    // "ru" 3 and "pl" 4.
    EXPECT_EQ(applicationLanguageIndex(QStringLiteral("pl")), 4);
    EXPECT_EQ(applicationLanguageIndex(QStringLiteral("en")), 0);
    // An unknown code gives no index rather than 0, which would show English as the chosen
    // language.
    EXPECT_EQ(applicationLanguageIndex(QStringLiteral("de")), std::nullopt);
    QStringList codes;
    for (const Language &language : applicationLanguages())
        codes.append(language.code);
    EXPECT_EQ(codes, (QStringList { "en", "uk", "bg", "ru", "pl" }));
}

TEST(SettingsMenu, EntriesFollowTheDebugLevel)
{
    // The order matters as well as the titles: positions 0 to 7 are the settings pages, 8 is
    // Support and 9 is About, and the checks below use these indexes.
    const QStringList common { "Application settings", "Notifications and sounds", "Media settings", "Vistrel settings",
        "Call history settings", "VoIP settings", "Power Dialer settings", "Hotkeys", "Support", "About" };
    struct Case {
        DebugLevel level;
        QStringList titles;
        // Empty when the level adds no entry; the last entry is then About and the debug checks
        // are skipped.
        std::optional<SettingsMenuAction> debugAction;
        QString debugRoute;
    };
    // Admin and user see the same "Debug" title, but it leads to different routes through
    // different actions, so comparing titles alone would not tell them apart.
    const Case cases[] = {
        { DebugLevel::none, common, std::nullopt, {} },
        { DebugLevel::admin, common + QStringList { "Debug" }, SettingsMenuAction::openDebug,
            QStringLiteral("DebugView") },
        { DebugLevel::user, common + QStringList { "Debug" }, SettingsMenuAction::openPagePlain,
            QStringLiteral("SettingsDebugView") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(debugLevelName(c.level).toStdString());
        const QList<SettingsMenuEntry> entries = settingsMenuEntries(c.level);
        QStringList titles;
        for (const SettingsMenuEntry &entry : entries)
            titles.append(QString::fromUtf8(entry.title));
        EXPECT_EQ(titles, c.titles);
        // The eight pages upload on leaving; Support is an action.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(entries[i].action, SettingsMenuAction::openPage) << titles[i].toStdString();
        EXPECT_EQ(entries[8].action, SettingsMenuAction::openSupport);
        EXPECT_EQ(entries[9].route, QStringLiteral("AboutView"));
        if (c.debugAction) {
            EXPECT_EQ(entries.last().action, *c.debugAction);
            EXPECT_EQ(entries.last().route, c.debugRoute);
        }
    }
}
