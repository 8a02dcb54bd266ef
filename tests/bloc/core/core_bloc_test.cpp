// The core state object against the in-process simulator (HTTP and events
// WebSocket), with its desktop notifications and taskbar badge on a private
// D-Bus bus where a test looks at them, and a clock moved by hand.

#include "app/windows_notifications_manager.h"
#include "core_fixture.h"
#include "data_providers/taskbar/launcher_entry_badge.h"
#include "data_providers/taskbar/window_icon_badge.h"
#include "data_providers/taskbar/windows_notification_taskbar.h"
#include "models/messenger_dialog.h"
#include "repositories/authentication_status.h"
#include "services/hotkeys/global_hotkeys.h"
#include "services/hotkeys/hotkey_service.h"
#include "support/e2e_desktop.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// The taskbar for tests that do not look at the badge. The unregistered connection name gives a
// disconnected bus, so updates go nowhere.
std::unique_ptr<NotificationTaskbarRepository> detachedTaskbar()
{
    return std::make_unique<NotificationTaskbarRepository>(std::make_unique<WindowsNotificationTaskbar>(
        std::make_unique<LauncherEntryBadge>(QDBusConnection(QStringLiteral("not-connected"))), nullptr));
}

// Reads a recorded service payload. A file that cannot be opened is reported with its name first;
// parsing the empty text then throws, which ends the test.
Json serviceFixture(const char *name)
{
    QFile file(QStringLiteral(TELVANA_TEST_FIXTURES_DIR "/service/%1").arg(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return Json::parse(file.readAll().toStdString());
}

// Global hotkeys that a test presses.
class PressableHotkeys : public GlobalHotkeys
{
public:
    // Callbacks are kept by key, so registering the same key again replaces the earlier callback.
    std::map<char, std::function<void()>> pressed;
    // Unregistering passes only the identifier, so this map leads back to the key. Both maps must
    // change together.
    QMap<QString, char> ids;
    bool registerHotkey(const HotKey &hotKey, std::function<void()> onPress) override
    {
        pressed[hotKey.key] = std::move(onPress);
        ids.insert(hotKey.identifier, hotKey.key);
        return true;
    }
    bool unregisterHotkey(const QString &identifier) override
    {
        // For an unknown identifier value() gives the zero character, which no hotkey here uses,
        // so nothing is erased.
        pressed.erase(ids.value(identifier));
        ids.remove(identifier);
        return true;
    }
    void unregisterAll() override
    {
        pressed.clear();
        ids.clear();
    }
    void press(char key)
    {
        // Checked first because operator[] would insert an empty function, and calling that
        // throws. It would also change the map's size, which the hotkey test waits on.
        if (pressed.count(key))
            pressed[key]();
    }
};

// The open dialogs whose direction is from the client. The badge shows this figure plus the number
// of dialogs without a manager, so tests use it to work out what to expect.
int fromClientCount(const QList<MessengerDialog> &dialogs)
{
    return static_cast<int>(std::count_if(dialogs.begin(), dialogs.end(),
        [](const MessengerDialog &d) { return d.direction == MessengerDialogChatMessageDirection::fromClient; }));
}

// The fixture with a badge nobody listens to, built and settled.
struct Started : CoreFixture {
    // Offline unless asked otherwise, which keeps start-up requests out of the counts that several
    // tests compare exactly. The flag and the taskbar are set before build(), since that starts
    // the state object.
    explicit Started(std::optional<User> stored = coreTestUser(), bool isOnline = false)
        : CoreFixture(std::move(stored))
    {
        online = isOnline;
        taskbar = detachedTaskbar();
        build();
        settle();
    }
    // Lets the start-up events and their requests finish.
    void settle()
    {
        // The list of input devices is the sign that start-up has got through. The result is not
        // checked, so a start that takes longer than five seconds shows up in the test's own
        // expectations.
        coreWaitUntil([this] { return bloc->state().listAudioInputDevices.has_value(); }, 5000);
    }
};

} // namespace

TEST(CoreBloc, StartsOnTheDialPadOnlineWithTheStoredUser)
{
    Started f;
    const CoreState &s = f.bloc->state();
    EXPECT_EQ(s.navigationIndex, 2);
    EXPECT_EQ(s.pageTitle, QStringLiteral("Dialer"));
    EXPECT_TRUE(s.navigationMenuNotifyValues.isEmpty());
    EXPECT_TRUE(s.appStatus.isOnline());
    EXPECT_EQ(s.username, QStringLiteral("anna.petrova"));
    EXPECT_EQ(s.newVersionSeverity, NewVersionSeverity::none);
    EXPECT_FALSE(s.customStatuses.has_value());
    // With no check made yet, the time of the last version check is the moment of the start.
    EXPECT_EQ(s.lastCheckVersionTime, f.clock->start);
    // The start-up check found no connection.
    EXPECT_TRUE(coreWaitUntil([&] { return !f.bloc->state().isInternetAvailable; }));
    EXPECT_TRUE(f.preventClose);
    EXPECT_EQ(f.crashUser["id"], "4021");
    EXPECT_EQ(f.crashUser["data"]["sip"], "sip301_orv");

    // The event is handled within add(), so the state can be read on the next line without
    // waiting.
    f.bloc->add(NavigatePageCoreEvent { 4 });
    EXPECT_EQ(f.bloc->state().pageTitle, QStringLiteral("Contact book"));
    f.bloc->add(NavigatePageCoreEvent { 7 }); // no such tab
    EXPECT_EQ(f.bloc->state().navigationIndex, 4);

    waitOrThrow(f.bloc->close());
    // Closing also clears the user that was given to the crash reports.
    EXPECT_TRUE(f.crashUser.is_null());
}

TEST(CoreBloc, WithoutAUserNameTheStateSaysUnknown)
{
    User nameless = coreTestUser();
    nameless.username.clear();
    Started f(nameless);
    EXPECT_EQ(f.bloc->state().username, QStringLiteral("Unknown"));
}

TEST(CoreBloc, PresenceChangeReachesTheServiceAndTheStoredUser)
{
    Started f;
    f.bloc->add(UserSetAppStatusCoreEvent { Dnd1hStatus() });
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().appStatus.id == Dnd1hStatus().id; }));

    // A copy of the stored user, so it does not follow later changes; the expectations further
    // down ask getUser() again.
    const User stored = *f.user->getUser();
    EXPECT_EQ(stored.appStatus.id, Dnd1hStatus().id);
    ASSERT_TRUE(stored.dndUntil.has_value());
    // The comparison can be exact because the manual clock stands still unless a test moves it.
    EXPECT_EQ(*stored.dndUntil, f.clock->now().addSecs(3600));
    const Json sent = f.lastParamsOf("catchVydSipStatus");
    EXPECT_EQ(sent["projectId"], "4021");
    EXPECT_EQ(sent["sip"], "sip301_orv");
    EXPECT_EQ(sent["vydOffline"], true);
    // A built-in status goes out as a plain offline flag, with no custom status id.
    EXPECT_TRUE(sent["customStatusId"].is_null());
    EXPECT_EQ(f.presentedCount<CorePresentationStatusChanged>(), 1);

    // A custom status the service refuses: do-not-disturb without end in the
    // state, with the message; the stored user keeps what was asked.
    f.sim.script(Json { { "method", "catchVydSipStatus" }, { "result", false } });
    f.bloc->add(UserSetAppStatusCoreEvent { CustomStatus(std::nullopt, 9, QStringLiteral("Meeting")) });
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().appStatus.id == DndStatus().id; }));
    // The service was asked for status 9; the fallback came only after its answer.
    EXPECT_EQ(f.lastParamsOf("catchVydSipStatus")["customStatusId"], 9);
    EXPECT_EQ(f.presentedCount<CorePresentationCustomStatusError>(), 1);
    EXPECT_EQ(f.user->getUser()->appStatus.id, 9);
}

TEST(CoreBloc, DoNotDisturbForOneHourReturnsOnlineOnTheClock)
{
    Started f;
    f.bloc->add(UserSetAppStatusCoreEvent { Dnd1hStatus() });
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().appStatus.id == Dnd1hStatus().id; }));

    // One minute short of the hour nothing may happen. The idle time lets a timer that fired too
    // early show itself.
    f.clock->advance(59 * 60 * 1000);
    f.idle();
    EXPECT_EQ(f.bloc->state().appStatus.id, Dnd1hStatus().id);
    EXPECT_FALSE(f.bodies().contains(QStringLiteral("You are back to online status now")));

    // This completes the 3600 seconds.
    f.clock->advance(60 * 1000);
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().appStatus.isOnline(); }));
    EXPECT_EQ(f.bodies().count(QStringLiteral("You are back to online status now")), 1);
    EXPECT_EQ(f.shown.last().title, QStringLiteral("Dear Manager"));
    EXPECT_TRUE(f.user->getUser()->appStatus.isOnline());
    // The end time is cleared along with the status, so a later start finds nothing to restore.
    EXPECT_FALSE(f.user->getUser()->dndUntil.has_value());
    // The automatic return is reported to the service just like a choice made by the user.
    EXPECT_EQ(f.lastParamsOf("catchVydSipStatus")["vydOffline"], false);

    // A further day shows that the expiry does not repeat.
    f.clock->advance(24 * 3600 * 1000LL);
    f.idle();
    EXPECT_EQ(f.bodies().count(QStringLiteral("You are back to online status now")), 1);
}

TEST(CoreBloc, SettingOnlineCancelsThePendingExpiry)
{
    Started f;
    f.bloc->add(UserSetAppStatusCoreEvent { Dnd1dStatus() });
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().appStatus.id == Dnd1dStatus().id; }));
    f.bloc->add(UserSetAppStatusCoreEvent { OnlineStatus() });
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().appStatus.isOnline(); }));
    EXPECT_FALSE(f.user->getUser()->dndUntil.has_value());
    // Two days take the clock well past the end of the one-day status, so an expiry still armed
    // would have fired and notified.
    f.clock->advance(2 * 24 * 3600 * 1000LL);
    f.idle();
    EXPECT_FALSE(f.bodies().contains(QStringLiteral("You are back to online status now")));
}

// The expiry is a time of the wall clock: set forward, it comes sooner; set
// back, it comes later; either way exactly once.
TEST(CoreBloc, ExpiryFollowsTheWallClockWhenItIsChanged)
{
    struct Case {
        const char *name;
        qint64 beforeJumpMs;
        qint64 jumpMs;
        qint64 notYetMs; // monotonic time after the jump at which it has not fired
        qint64 firedByMs; // ... and by which it has
    };
    // In the first case the wall clock reads 2 h 10 min after the start, past the one-hour end,
    // and the change must be noticed within 61 seconds. In the second, 50 minutes less 30 leaves
    // the wall clock at 20 minutes, so 40 are still to go: not yet online at 39, online by 41.
    const Case cases[] = {
        { "set forward past the expiry", 10 * 60 * 1000, 2 * 3600 * 1000, 0, 61 * 1000 },
        { "set back half an hour", 50 * 60 * 1000, -30 * 60 * 1000, 39 * 60 * 1000, 41 * 60 * 1000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Started f;
        f.bloc->add(UserSetAppStatusCoreEvent { Dnd1hStatus() });
        ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().appStatus.id == Dnd1hStatus().id; }));
        f.clock->advance(c.beforeJumpMs);
        f.clock->jumpWallClock(c.jumpMs);
        // With 0 the expiry may follow the jump at once, so there is no moment at which it must
        // still be pending.
        if (c.notYetMs > 0) {
            f.clock->advance(c.notYetMs);
            f.idle();
            EXPECT_FALSE(f.bloc->state().appStatus.isOnline());
        }
        // Only the remainder is added: 41 less 39 gives two minutes in the second case.
        f.clock->advance(c.firedByMs - c.notYetMs);
        EXPECT_TRUE(coreWaitUntil([&] { return f.bloc->state().appStatus.isOnline(); }));
        // Three more hours would bring out a second expiry if the first had left a timer behind.
        f.clock->advance(3 * 3600 * 1000);
        f.idle();
        EXPECT_EQ(f.bodies().count(QStringLiteral("You are back to online status now")), 1);
    }
}

TEST(CoreBloc, PendingExpiryIsRestoredAtStart)
{
    // The stored times are relative to a manual clock's start, so the cases hold only while the
    // fixture's clock starts at that same time.
    const QDateTime start = ManualCoreClock().start;
    struct Case {
        const char *name;
        AppStatus status;
        std::optional<QDateTime> dndUntil;
        // Counted from the start of the application, not from when the status was set.
        qint64 firesAfterMs; // -1: never; 0: at once
        qint64 expectStatusId;
    };
    // A stored end is honoured even if it passed while the application was closed. A one-day
    // status without one gets a full day from now. A custom status without an end cannot expire,
    // so it becomes plain do-not-disturb, and that one stays.
    const Case cases[] = {
        { "one day, expired while closed", Dnd1dStatus(), start.addSecs(-3600), 0, OnlineStatus().id },
        { "one hour, twenty minutes left", Dnd1hStatus(), start.addSecs(20 * 60), 20 * 60 * 1000, OnlineStatus().id },
        { "one day without a stored time: a full day", Dnd1dStatus(), std::nullopt, 24 * 3600 * 1000,
            OnlineStatus().id },
        { "custom status without any end", CustomStatus(std::nullopt, 9, QStringLiteral("Meeting")), std::nullopt, -1,
            DndStatus().id },
        { "do not disturb without end", DndStatus(), std::nullopt, -1, DndStatus().id },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        User stored = coreTestUser();
        stored.appStatus = c.status;
        stored.dndUntil = c.dndUntil;
        Started f(stored);
        // Stops one second short, then adds it: with twenty minutes left, the user is still away
        // after 1199 seconds and online after 1200.
        if (c.firesAfterMs > 0) {
            f.clock->advance(c.firesAfterMs - 1000);
            f.idle();
            EXPECT_FALSE(f.bloc->state().appStatus.isOnline());
            f.clock->advance(1000);
        }
        EXPECT_TRUE(coreWaitUntil([&] { return f.bloc->state().appStatus.id == c.expectStatusId; }, 3000));
        // The stored user must follow the state, including the custom status that was replaced at
        // start.
        EXPECT_EQ(f.user->getUser()->appStatus.id, c.expectStatusId);
        f.clock->advance(2 * 24 * 3600 * 1000LL);
        f.idle();
        // One notification for each case that returns online, even if that happened during
        // start-up, and none for the two that have no end.
        EXPECT_EQ(f.bodies().count(QStringLiteral("You are back to online status now")), c.firesAfterMs >= 0 ? 1 : 0);
    }
}

TEST(CoreBloc, PushedNewDialogRaisesTheBadgeANotificationAndACoreEvent)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    // Each side has its own connection to the private bus, so calls and signals travel through the
    // daemon as they do between separate programs.
    QDBusConnection serverBus = bus.connect(QStringLiteral("core-notify-server"));
    QDBusConnection clientBus = bus.connect(QStringLiteral("core-notify-client"));
    QDBusConnection badgeBus = bus.connect(QStringLiteral("core-badge"));
    QDBusConnection watcherBus = bus.connect(QStringLiteral("core-badge-watcher"));
    FakeNotificationServer server(serverBus);
    // The server must be running before the manager below initializes against it.
    ASSERT_TRUE(server.start()) << server.failure().toStdString();
    LauncherEntryListener dock(watcherBus);
    ASSERT_TRUE(dock.start());
    // Declared before the fixture, so it outlives the state object whose callback refers to it.
    WindowsNotificationsManager toasts(clientBus);
    ASSERT_TRUE(waitOrThrow(toasts.ensureInitialized()));

    CoreFixture f;
    f.online = true;
    f.taskbar = std::make_unique<NotificationTaskbarRepository>(std::make_unique<WindowsNotificationTaskbar>(
        std::make_unique<LauncherEntryBadge>(badgeBus, QStringLiteral("application://telvana.desktop")), nullptr));
    CorePlatform platform;
    platform.notify = [&toasts](const QString &body, const QString &title, bool sound) {
        // The coroutine is a lambda without captures that takes its texts by value. They are
        // copied into the coroutine's frame and stay valid after notify has returned, whereas
        // captures would go with the temporary lambda and references with the caller.
        [](WindowsNotificationsManager &m, QString b, QString t, bool s) -> QCoro::Task<> {
            co_await m.send(b, t, std::nullopt, {}, s);
        }(toasts, body, title, sound);
    };
    platform.isResumed = [&f] { return f.resumed; };
    platform.isOnline = []() -> QCoro::Task<bool> { co_return true; };
    f.build(std::move(platform));
    // Both channels must be open before anything is pushed to them.
    ASSERT_TRUE(coreWaitUntil([&] {
        return f.channelOpen(QStringLiteral("/notify/4021")) && f.channelOpen(QStringLiteral("/chat/vrok-77"));
    }));
    // The start-up recount has shown its badge.
    ASSERT_TRUE(coreWaitUntil([&] { return !dock.updates().isEmpty(); }));

    // The expected badge is worked out from the simulator's own dialogs: 5 in the queue, as
    // scripted below, plus the open dialogs whose direction is from the client.
    const QList<MessengerDialog> opened = waitOrThrow(f.messenger->getOpenedDialogsByManager());
    const int expected = 5 + fromClientCount(opened);
    f.sim.script(Json { { "method", "getDialogsWithOutManager" }, { "result", 5 } });
    f.push(QStringLiteral("/notify/4021"), Json { { "eventid", "new_dialog_vrok" } });

    ASSERT_TRUE(coreWaitUntil([&] { return !f.streamed.isEmpty(); }));
    ASSERT_TRUE(std::holds_alternative<NewDialogNotificationWSSCoreEvent>(f.streamed.last()));
    EXPECT_EQ(std::get<NewDialogNotificationWSSCoreEvent>(f.streamed.last()).dialogsWithoutManager, 5);
    // Index 0 is the messenger's tab, the same figure that the dock must show on the bus.
    EXPECT_EQ(f.bloc->state().navigationMenuNotifyValues.value(0), expected);
    ASSERT_TRUE(dock.waitForShown(expected));
    ASSERT_TRUE(coreWaitUntil([&] { return !server.toasts().isEmpty(); }));
    EXPECT_EQ(server.toasts().last().body, QStringLiteral("You have a new dialog in queue"));
    EXPECT_EQ(server.toasts().last().summary, QStringLiteral("Dear Manager"));

    // A message in the open chat while the window is in front: no toast, but
    // the badge is recounted and the messenger hears of it.
    const Json message = serviceFixture("events_message_from_vrok.json");
    // Only the open dialog together with a window in front silences the toast, so both are set
    // here and the window alone is changed further down.
    f.bloc->openedDialogId = QStringLiteral("dlg-40210");
    f.resumed = true;
    f.push(QStringLiteral("/chat/vrok-77"), message);
    ASSERT_TRUE(coreWaitUntil([&] { return f.streamed.size() == 2; }));
    ASSERT_TRUE(std::holds_alternative<ChatMessageWSSCoreEvent>(f.streamed.last()));
    EXPECT_EQ(
        std::get<ChatMessageWSSCoreEvent>(f.streamed.last()).chat.client, QStringLiteral("Telegram client 5531029"));
    // A toast that must not come cannot be waited for, so it is given 200 ms to appear before the
    // count is compared.
    f.idle(200);
    EXPECT_EQ(server.toasts().size(), 1);

    // The same message with the window behind another: a toast with the client's name.
    f.resumed = false;
    f.push(QStringLiteral("/chat/vrok-77"), message);
    ASSERT_TRUE(coreWaitUntil([&] { return server.toasts().size() == 2; }));
    EXPECT_EQ(server.toasts().last().body, QStringLiteral("You have a message from Telegram client 5531029"));

    // Closed explicitly, while the dock listener is still there to see the badge go.
    waitOrThrow(f.bloc->close());
    // Closing removes the badge.
    EXPECT_TRUE(dock.waitForShown(std::nullopt));
}

TEST(CoreBloc, NotificationSwitchesAndOwnMessagesSilenceTheToasts)
{
    Started f(coreTestUser(), true);
    ASSERT_TRUE(coreWaitUntil([&] { return f.channelOpen(QStringLiteral("/chat/vrok-77")); }));
    Json own = serviceFixture("events_message_from_vrok.json");
    // Direction 0 turns the recorded client message into one of our own: it is still passed on to
    // the stream but shows no toast.
    own["text"]["lastMessage"][0]["direction"] = 0;
    f.push(QStringLiteral("/chat/vrok-77"), own);
    ASSERT_TRUE(coreWaitUntil([&] { return f.streamed.size() == 1; }));

    // getSettings() gives a copy, so a changed switch takes effect only through setSettings().
    Settings settings = f.settings->getSettings();
    settings.notificationsAndSoundsSettings.isMessengerPushNotificationEnabled = false;
    waitOrThrow(f.settings->setSettings(settings));
    f.push(QStringLiteral("/chat/vrok-77"), serviceFixture("events_message_from_vrok.json"));
    f.push(QStringLiteral("/notify/4021"),
        Json { { "eventid", "dialog_transfer_vrok" }, { "text", { { "from_manager_fio", "Olena K." } } } });
    ASSERT_TRUE(coreWaitUntil([&] { return f.streamed.size() == 2; }));
    // The stream shows that the pushes are arriving; the extra time lets a late toast appear
    // before none is expected.
    f.idle(200);
    EXPECT_TRUE(f.shown.isEmpty()) << f.bodies().join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(f.bloc->state().navigationMenuNotifyValues.isEmpty()) << "the badge still counts";

    settings.notificationsAndSoundsSettings.isMessengerPushNotificationEnabled = true;
    // The sound switch is separate from the switch for the toast: the notification comes back, but
    // silent.
    settings.notificationsAndSoundsSettings.isMessengerSoundNotificationOnDialogueEnabled = false;
    waitOrThrow(f.settings->setSettings(settings));
    f.push(QStringLiteral("/notify/4021"),
        Json { { "eventid", "dialog_transfer_vrok" }, { "text", { { "from_manager_fio", "Olena K." } } } });
    ASSERT_TRUE(coreWaitUntil([&] { return f.shown.size() == 1; }));
    EXPECT_EQ(f.shown[0].body, QStringLiteral("Olena K. has transferred a new dialogue to you"));
    EXPECT_FALSE(f.shown[0].sound);
}

TEST(CoreBloc, ClosedDialogsReachTheCoreEventStreamByKind)
{
    Started f(coreTestUser(), true);
    ASSERT_TRUE(coreWaitUntil([&] { return f.channelOpen(QStringLiteral("/notify/4021")); }));
    // Both closings carry the same event id; isAutoClosedByTimeout alone decides which kind goes
    // into the stream.
    f.push(QStringLiteral("/notify/4021"),
        Json { { "eventid", "dialog_closed_vrok" },
            { "text", { { "dialog_id", "dlg-1" }, { "isAutoClosedByTimeout", true } } } });
    // Waiting here fixes the automatic closing as the first entry, which the check of streamed[0]
    // needs.
    ASSERT_TRUE(coreWaitUntil([&] { return f.streamed.size() == 1; }));
    f.push(QStringLiteral("/notify/4021"),
        Json { { "eventid", "dialog_closed_vrok" },
            { "text", { { "dialog_id", "dlg-2" }, { "isAutoClosedByTimeout", false } } } });
    f.push(QStringLiteral("/notify/4021"), Json { { "eventid", "dialog_taken_vrok" } });
    ASSERT_TRUE(coreWaitUntil([&] { return f.streamed.size() == 3; }));
    ASSERT_TRUE(std::holds_alternative<DialogAutoClosedNotificationWSSCoreEvent>(f.streamed[0]));
    EXPECT_EQ(std::get<DialogAutoClosedNotificationWSSCoreEvent>(f.streamed[0]).dialogId, QStringLiteral("dlg-1"));
    // The last two events are counted by kind, so the test does not depend on which of them came
    // first.
    int closed = 0, taken = 0;
    for (int i = 1; i < 3; ++i) {
        closed += std::holds_alternative<DialogClosedNotificationWSSCoreEvent>(f.streamed[i]);
        taken += std::holds_alternative<DialogTakenNotificationWSSCoreEvent>(f.streamed[i]);
    }
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(f.shown.isEmpty());
}

TEST(CoreBloc, TelephonyEventsReachTheVoIPStateObject)
{
    Started f(coreTestUser(), true);
    ASSERT_TRUE(coreWaitUntil([&] { return f.channelOpen(QStringLiteral("/notify/4021")); }));
    // The fake link writes each call it receives as a line of text with fields split by bars;
    // fields missing from the event stay empty, as in "callerData 380501112233||214|".
    f.push(QStringLiteral("/notify/4021"),
        Json { { "eventid", "outboundCall" }, { "text", { { "to", "380501112233" }, { "from", "214" } } } });
    f.push(QStringLiteral("/notify/4021"),
        Json { { "eventid", "transferCall" },
            { "text",
                { { "originClid", "380671234567" }, { "caller", "215" }, { "to", "216" }, { "clientId", "c-9" } } } });
    f.push(QStringLiteral("/notify/4021"), serviceFixture("events_crm_data.json"));
    f.push(QStringLiteral("/notify/4021"),
        Json { { "eventid", "crmData" },
            { "text", { { "caller", "380991110000" }, { "firstName", "" }, { "lastName", "" } } } });
    ASSERT_TRUE(coreWaitUntil([&] { return f.voip.journal.size() >= 4; }, 5000))
        << f.voip.journal.join("; ").toStdString();
    EXPECT_EQ(f.voip.journal[0], QStringLiteral("callerData 380501112233||214|"));
    // The fields come out as caller, original number, target and client id, not in the order in
    // which the event lists them.
    EXPECT_EQ(f.voip.journal[1], QStringLiteral("transfer 215|380671234567|216|c-9"));
    // One crmData event with a name gives two entries, the client's name and then the data, which
    // makes four in all.
    EXPECT_TRUE(f.voip.journal[2].startsWith(QStringLiteral("clientName "))) << f.voip.journal[2].toStdString();
    EXPECT_TRUE(f.voip.journal[3].startsWith(QStringLiteral("crmData ")));
    // The fourth push has empty names. It is given time to arrive, and the journal must not have
    // grown.
    f.idle(200);
    EXPECT_EQ(f.voip.journal.size(), 4) << "a CRM answer without a name sends nothing";
}

// Every server event the simulator keeps a realistic payload of, pushed
// through its control interface, reaches the core state object's callback.
TEST(CoreBloc, EveryServerEventOfTheSimulatorHasItsEffect)
{
    Started f(coreTestUser(), true);
    ASSERT_TRUE(coreWaitUntil([&] {
        return f.channelOpen(QStringLiteral("/notify/4021")) && f.channelOpen(QStringLiteral("/chat/vrok-77"));
    }));
    // A call in progress with the number that appears in the CRM entries expected below, so the
    // events have a call to belong to.
    f.voip.active = CoreVoIPLink::Call { QStringLiteral("call-7"), QStringLiteral("380671234567"),
        ExtendedCallTypes::incoming, ExtendedCallStatuses::progress };
    struct Case {
        const char *fixture;
        std::function<bool()> done;
    };
    // The argument serves only to name a type. Just the last streamed event is looked at, so each
    // case must be finished before the next push.
    auto streamedKind = [&f](auto probe) {
        return !f.streamed.isEmpty() && std::holds_alternative<decltype(probe)>(f.streamed.last());
    };
    auto journalHas
        = [&f](const QString &prefix) { return !f.voip.journal.isEmpty() && f.voip.journal.last().startsWith(prefix); };
    // The cases share one fixture and depend on their order. The contact details message is
    // counted once, then twice. crmData and contactsSyncedMiniCrm leave the same kind of last
    // entry, so the latter also needs a fifth one: one from outboundCall, one from transferCall
    // and two from crmData come before it.
    const QList<Case> cases = {
        { "events/new_dialog_vrok", [&] { return streamedKind(NewDialogNotificationWSSCoreEvent {}); } },
        { "events/dialog_taken_vrok", [&] { return streamedKind(DialogTakenNotificationWSSCoreEvent {}); } },
        { "events/dialog_closed_vrok", [&] { return streamedKind(DialogClosedNotificationWSSCoreEvent {}); } },
        { "events/dialog_closed_vrok_timeout",
            [&] {
                return streamedKind(DialogAutoClosedNotificationWSSCoreEvent {})
                    && std::get<DialogAutoClosedNotificationWSSCoreEvent>(f.streamed.last()).dialogId
                    == QStringLiteral("dlg-40198");
            } },
        { "events/message_from_vrok", [&] { return streamedKind(ChatMessageWSSCoreEvent {}); } },
        { "events/dialog_transfer_vrok",
            [&] {
                return f.bodies().contains(QStringLiteral("Olena Kovalenko has transferred a new dialogue to you"));
            } },
        { "events/receivedPhoneNumber",
            [&] { return f.bodies().count(QStringLiteral("The client has shared their contact details")) == 1; } },
        { "events/receivedClientData",
            [&] { return f.bodies().count(QStringLiteral("The client has shared their contact details")) == 2; } },
        { "events/outboundCall", [&] { return journalHas(QStringLiteral("callerData 380501112233")); } },
        { "events/transferCall",
            [&] { return journalHas(QStringLiteral("transfer 215|380671234567|214|GA1.2.1187364512.1765962011")); } },
        { "events/crmData", [&] { return journalHas(QStringLiteral("crmData 380671234567")); } },
        { "events/contactsSyncedMiniCrm",
            [&] { return f.voip.journal.size() >= 5 && journalHas(QStringLiteral("crmData 380671234567")); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        const Json answer = f.sim.control(
            "POST", QStringLiteral("push"), Json { { "channel", "/notify/4021" }, { "fixture", c.fixture } });
        // Exactly one open channel took the event, so a failure after this lies in its handling
        // and not in the delivery.
        EXPECT_EQ(answer.value("delivered", 0), 1);
        EXPECT_TRUE(coreWaitUntil(c.done, 5000)) << f.voip.journal.join("; ").toStdString();
    }
}

TEST(CoreBloc, ConnectionLostAndBackReconnectsChannelsAndResendsPresence)
{
    Started f(coreTestUser(), true);
    ASSERT_TRUE(coreWaitUntil([&] {
        return f.channelOpen(QStringLiteral("/notify/4021")) && f.channelOpen(QStringLiteral("/chat/vrok-77"));
    }));
    const int loadsBefore = f.powerDialer.loads;

    // The service goes away.
    f.sim.sim.setRefusingEvents(true);
    f.sim.sim.dropChannels(QString(), true);
    f.internet.notify(&InternetConnectionListener::onInternetOffline);
    ASSERT_TRUE(coreWaitUntil([&] { return !f.bloc->state().isInternetAvailable; }));
    // Time for attempts to reconnect, all of which must fail while the service refuses them.
    f.idle(300);
    EXPECT_TRUE(f.sim.sim.openChannels().isEmpty());

    // ... and comes back.
    f.sim.control("DELETE", QStringLiteral("requests"));
    // The service must accept channels again before the listeners hear that the network is back.
    f.sim.sim.setRefusingEvents(false);
    f.internet.notify(&InternetConnectionListener::onInternetOnline);
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().isInternetAvailable; }));
    EXPECT_TRUE(coreWaitUntil([&] {
        return f.channelOpen(QStringLiteral("/notify/4021")) && f.channelOpen(QStringLiteral("/chat/vrok-77"));
    }));
    // Each request must be sent at least once. On failure the five counts are printed one after
    // another without a separator, in the order of the conditions.
    EXPECT_TRUE(coreWaitUntil([&] {
        return f.requestsOf("catchVydSipStatus") >= 1 && f.requestsOf("getDialogsWithOutManager") >= 1
            && f.requestsOf("checkVersion") >= 1 && f.requestsOf("checkProjectStatusAndIsVydEnabled") >= 1
            && f.requestsOf("setTavixCallStatisticsRedis") >= 1;
    })) << f.requestsOf("catchVydSipStatus")
        << f.requestsOf("getDialogsWithOutManager") << f.requestsOf("checkVersion")
        << f.requestsOf("checkProjectStatusAndIsVydEnabled") << f.requestsOf("setTavixCallStatisticsRedis");
    // The power dialer is loaded again exactly once for one return of the connection.
    EXPECT_EQ(f.powerDialer.loads, loadsBefore + 1);
}

TEST(CoreBloc, VersionAnswersOfEachSeverity)
{
    struct Case {
        Json answer;
        NewVersionSeverity expected;
        bool notifies;
    };
    // The answer false means there is nothing newer. Severity names are matched with their case,
    // so "Minor" is not recognized and counts as critical, the answer on the cautious side that
    // still does not block.
    const Case cases[] = {
        { Json(false), NewVersionSeverity::none, false },
        { Json { { "severity", "minor" } }, NewVersionSeverity::minor, true },
        { Json { { "severity", "major" } }, NewVersionSeverity::major, true },
        { Json { { "severity", "critical" } }, NewVersionSeverity::critical, true },
        { Json { { "severity", "block" } }, NewVersionSeverity::block, true },
        { Json { { "severity", "Minor" } }, NewVersionSeverity::critical, true }, // not a name of ours
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.dump());
        Started f;
        f.sim.script(Json { { "method", "checkVersion" }, { "result", c.answer } });
        // Moves the clock off its start, so that an updated check time can be told from an
        // untouched one.
        f.clock->advance(60 * 1000);
        f.bloc->add(CheckVersionEvent {});
        // The count can be exactly one because the fixture started offline and had sent no check
        // of its own.
        ASSERT_TRUE(coreWaitUntil([&] { return f.requestsOf("checkVersion") == 1; }));
        f.idle(200);
        const CoreState &s = f.bloc->state();
        EXPECT_EQ(s.newVersionSeverity, c.expected);
        // The time is stored only when a newer version is reported; after the answer false it is
        // still the start.
        EXPECT_EQ(s.lastCheckVersionTime, c.notifies ? f.clock->now() : f.clock->start);
        EXPECT_EQ(
            f.bodies().contains(QStringLiteral("There is a newer version available for downloading")), c.notifies);
        // A blocking version also takes the user out of the online status, while the other
        // severities leave it alone.
        const bool blocked = c.expected == NewVersionSeverity::block;
        EXPECT_EQ(s.appStatus.id, blocked ? DndStatus().id : OnlineStatus().id);
    }
}

TEST(CoreBloc, VersionIsCheckedEveryFourHours)
{
    Started f;
    // One second short of four hours. The zero also shows that the offline start made no check.
    f.clock->advance(4 * 3600 * 1000LL - 1000);
    f.idle();
    EXPECT_EQ(f.requestsOf("checkVersion"), 0);
    f.clock->advance(1000);
    EXPECT_TRUE(coreWaitUntil([&] { return f.requestsOf("checkVersion") == 1; }));
    // The timer repeats: the second check comes a full period after the first.
    f.clock->advance(4 * 3600 * 1000LL);
    EXPECT_TRUE(coreWaitUntil([&] { return f.requestsOf("checkVersion") == 2; }));
}

TEST(CoreBloc, InactiveProjectEndsTheCallsThenSignsOutSayingWhy)
{
    Started f;
    QList<AuthenticationStatus> statuses;
    // Collects the reported statuses, so the reason for the sign-out can be looked for below.
    f.authentication->checkUser([&](AuthenticationStatus s) { statuses << s; });
    f.voip.calls = { CoreVoIPLink::Call { QStringLiteral("call-1"), QStringLiteral("380501112233"),
        ExtendedCallTypes::incoming, ExtendedCallStatuses::progress } };
    // Stays -1 if the hook does not run, so the 0 expected later proves both that the calls were
    // ended and that no logout had been sent by then.
    int logoutsWhenCallsEnded = -1;
    f.voip.onEndAll = [&] { logoutsWhenCallsEnded = f.requestsOf("qorApplicationLogout"); };
    f.voip.journal.clear();
    // Only projectStatus speaks against the project; the product flags are all true, so the status
    // alone leads to the sign-out.
    f.sim.script(Json { { "method", "checkProjectStatusAndIsVydEnabled" },
        { "result",
            { { "newBilling", true }, { "vydProductEnabled", true }, { "projectStatus", "archive" },
                { "isVydEnabled", true } } } });
    f.bloc->add(CheckProjectStatusEvent {});
    ASSERT_TRUE(coreWaitUntil([&] { return f.voip.journal.contains(QStringLiteral("endAll")); }));
    EXPECT_EQ(logoutsWhenCallsEnded, 0) << "calls end before the sign-out";
    // The reason must be the inactive project, not an ordinary logout, so that the user can be
    // told why.
    ASSERT_TRUE(coreWaitUntil([&] { return statuses.contains(AuthenticationStatus::projectNoActive); }));
    EXPECT_EQ(f.requestsOf("qorApplicationLogout"), 1);
    EXPECT_FALSE(f.user->getUser().has_value());
}

TEST(CoreBloc, ActiveProjectStoresTheNextCheckAndArmsItsTimer)
{
    Started f;
    f.bloc->add(CheckProjectStatusEvent {});
    // Without a script the simulator reports an active project, and the time of the next check
    // appears in the stored user.
    ASSERT_TRUE(coreWaitUntil([&] { return f.user->getUser()->projectStatusTime.has_value(); }));
    EXPECT_EQ(*f.user->getUser()->projectStatusTime, f.clock->now().addSecs(86400));
    // A day later the timer asks again without an event from the test, which makes two checks.
    f.clock->advance(86400 * 1000LL);
    EXPECT_TRUE(coreWaitUntil([&] {
        return f.requestsOf("checkProjectStatusAndIsVydEnabled") == 2
            && f.requestsOf("setTavixCallStatisticsRedis") == 1;
    }));
}

// Counts are applied in the order their fetches started, whatever the order
// in which the answers come back.
TEST(CoreBloc, BadgeKeepsTheLatestCountWhenAnswersComeOutOfOrder)
{
    Started f;
    // The first answer, 40, is held back for 400 ms. times limits the script to a single request.
    f.sim.script(
        Json { { "method", "getDialogsWithOutManager" }, { "result", 40 }, { "delayMs", 400 }, { "times", 1 } });
    f.bloc->add(DialogsWSSCoreEvent {});
    // The first request must have reached the simulator before the next script is added, or it
    // could be given the answer meant for the second.
    ASSERT_TRUE(coreWaitUntil([&] { return f.requestsOf("getDialogsWithOutManager") == 1; }));
    f.sim.script(Json { { "method", "getDialogsWithOutManager" }, { "result", 2 }, { "times", 1 } });
    f.bloc->add(DialogsWSSCoreEvent {});
    ASSERT_TRUE(coreWaitUntil([&] { return f.requestsOf("getDialogsWithOutManager") == 2; }));
    const QList<MessengerDialog> opened = waitOrThrow(f.messenger->getOpenedDialogsByManager());
    // The second fetch answers at once, so the badge is 2 plus the open dialogs from clients.
    const int latest = 2 + fromClientCount(opened);
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().navigationMenuNotifyValues.value(0) == latest; }));
    // Waits longer than the 400 ms delay. The late 40 belongs to an older fetch and must be
    // dropped.
    f.idle(700); // the slow answer arrives
    EXPECT_EQ(f.bloc->state().navigationMenuNotifyValues.value(0), latest);

    // The messenger list's own count after a load; 0 removes the tab's badge.
    f.bloc->add(DialogsWSSCoreEvent { 0 });
    EXPECT_FALSE(f.bloc->state().navigationMenuNotifyValues.contains(0));
    f.bloc->add(DialogsWSSCoreEvent { 12 });
    EXPECT_EQ(f.bloc->state().navigationMenuNotifyValues.value(0), 12);
}

TEST(CoreBloc, CustomStatusesLoadRefreshTheCurrentOneAndFilter)
{
    // The three statuses cover a timer of one hour, none at all and one day.
    const Json list = Json::array({ Json { { "id", 4 }, { "title", "Lunch break" }, { "dndTimerValue", "oneHour" } },
        Json { { "id", 9 }, { "title", "Meeting" }, { "dndTimerValue", nullptr } },
        Json { { "id", 11 }, { "title", "MEETUP abroad" }, { "dndTimerValue", "oneDay" } } });
    {
        User stored = coreTestUser();
        stored.appStatus = CustomStatus(std::nullopt, 9, QStringLiteral("Old name"));
        // An end in the future keeps the custom status through the start; without one it would be
        // turned into plain do-not-disturb before the list is loaded.
        stored.dndUntil = ManualCoreClock().start.addSecs(3600);
        Started f(stored);
        f.sim.script(Json { { "method", "getCustomStatuses" }, { "result", list } });
        f.bloc->add(CoreGetStatusesEvent {});
        ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().customStatuses.has_value(); }));
        EXPECT_EQ(f.bloc->state().customStatuses->size(), 3);
        // The current status is found in the list by its id, 9, and takes over the new title, in
        // the state and in the stored user.
        EXPECT_EQ(f.bloc->state().appStatus.name, QStringLiteral("Meeting"));
        EXPECT_EQ(f.user->getUser()->appStatus.name, QStringLiteral("Meeting"));

        // The filter ignores case and keeps the order of the list: "meet" finds "Meeting" and
        // "MEETUP abroad" but not "Lunch break".
        f.bloc->add(CoreFilterCustomStatusesEvent { QStringLiteral("meet") });
        ASSERT_EQ(f.bloc->state().filteredCustomStatuses->size(), 2);
        EXPECT_EQ(f.bloc->state().filteredCustomStatuses->at(0).id, 9);
        EXPECT_EQ(f.bloc->state().filteredCustomStatuses->at(1).id, 11);
        // An empty filter text gives the whole list again.
        f.bloc->add(CoreFilterCustomStatusesEvent { QString() });
        EXPECT_TRUE(f.bloc->state().filteredCustomStatuses == f.bloc->state().customStatuses);
    }
    {
        User stored = coreTestUser();
        // Id 12 is not in the loaded list, so the status no longer exists. The user falls back to
        // do-not-disturb, in the state and in storage, and is told once.
        stored.appStatus = CustomStatus(std::nullopt, 12, QStringLiteral("Gone"));
        stored.dndUntil = ManualCoreClock().start.addSecs(3600);
        Started f(stored);
        f.sim.script(Json { { "method", "getCustomStatuses" }, { "result", list } });
        f.bloc->add(CoreGetStatusesEvent {});
        ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().customStatuses.has_value(); }));
        EXPECT_EQ(f.bloc->state().appStatus.id, DndStatus().id);
        EXPECT_EQ(f.user->getUser()->appStatus.id, DndStatus().id);
        EXPECT_EQ(f.presentedCount<CorePresentationCustomStatusError>(), 1);
    }
}

TEST(CoreBloc, HotkeysAnswerDeclineOrEndTheRightCall)
{
    using Call = CoreVoIPLink::Call;
    const Call ringing1 { QStringLiteral("in-1"), QStringLiteral("380501"), ExtendedCallTypes::incoming,
        ExtendedCallStatuses::progress };
    const Call ringing2 { QStringLiteral("in-2"), QStringLiteral("380502"), ExtendedCallTypes::incoming,
        ExtendedCallStatuses::progress };
    const Call outgoing { QStringLiteral("out-1"), QStringLiteral("380503"), ExtendedCallTypes::outgoing,
        ExtendedCallStatuses::connecting };
    const Call ended { QStringLiteral("out-2"), QStringLiteral("380504"), ExtendedCallTypes::outgoing,
        ExtendedCallStatuses::ended };
    struct Case {
        const char *name;
        char key;
        QList<Call> calls;
        std::optional<Call> active;
        QString expected; // journal entry, empty: nothing
        QString message;
    };
    // Answering takes the first incoming call that rings, in list order, although an outgoing one
    // stands before it and is active. Declining looks for a ringing call first, so "in-2" goes and
    // "out-1" stays; only without one is the active call ended, and an ended call is left alone
    // without a message.
    const Case cases[] = {
        { "answer takes the first ringing call", 'A', { outgoing, ringing1, ringing2 }, outgoing, "accept in-1",
            "Call answered" },
        { "answer without calls", 'A', {}, std::nullopt, "", "" },
        { "decline prefers a ringing call to the active one", 'D', { outgoing, ringing2 }, outgoing, "decline in-2",
            "Call ended" },
        { "decline ends the active call", 'D', { outgoing }, outgoing, "end out-1", "Call ended" },
        { "decline leaves an ended active call", 'D', { ended }, ended, "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Shared between the test, which presses the keys, and the service, which registers them.
        auto keys = std::make_shared<PressableHotkeys>();
        // Declared before the fixture because the state object only gets a pointer to it.
        HotkeyService hotkeys([] { return HotkeySwitches {}; }, keys);
        CoreFixture f;
        f.taskbar = detachedTaskbar();
        CorePlatform platform;
        platform.hotkeys = &hotkeys;
        f.build(std::move(platform));
        // The two keys are the one for answering and the one for declining. Before they are
        // registered a press would be ignored.
        ASSERT_TRUE(coreWaitUntil([&] { return keys->pressed.size() == 2; }));
        f.voip.calls = c.calls;
        f.voip.active = c.active;
        keys->press(c.key);
        f.idle(50);
        // The entries are joined, so a second, unwanted command in the journal fails the
        // comparison too.
        EXPECT_EQ(f.voip.journal.join(QStringLiteral(",")), c.expected);
        if (c.message.isEmpty()) {
            EXPECT_EQ(f.presentedCount<CorePresentationHotkeyAction>(), 0);
        } else {
            ASSERT_EQ(f.presentedCount<CorePresentationHotkeyAction>(), 1);
            EXPECT_EQ(std::get<CorePresentationHotkeyAction>(f.presented.last()).message, c.message);
        }
        waitOrThrow(f.bloc->close());
        EXPECT_TRUE(coreWaitUntil([&] { return keys->pressed.empty(); })) << "closing unregisters the hotkeys";
    }
}

TEST(CoreBloc, WindowCloseAsksAndResizesUploadTheSettingsOnce)
{
    Started f;
    // Asking to close only sets a flag in the state; the window goes on until the user confirms or
    // cancels.
    f.bloc->onWindowClose();
    EXPECT_TRUE(f.bloc->state().closeWindows);
    f.bloc->add(CancelCloseAppEvent {});
    EXPECT_FALSE(f.bloc->state().closeWindows);
    f.bloc->onWindowClose();
    f.bloc->add(ConfirmCloseAppEvent {});
    EXPECT_TRUE(f.bloc->state().confirmedCloseWindows);

    // Each resize starts the wait for the upload anew, so six of them ten seconds apart lead to a
    // single upload. The last one sets the width to 400 + 5 * 10 = 450.
    for (int i = 0; i < 6; ++i) {
        f.windowSize = QSize(400 + i * 10, 700);
        f.bloc->onWindowResized();
        f.clock->advance(10 * 1000);
    }
    EXPECT_EQ(f.applicationSettings.sizes.size(), 6);
    EXPECT_EQ(f.bloc->state().screenSize, QSize(450, 700));
    // The loop ended ten seconds after the last resize, so this makes 299 seconds and the next
    // step completes the 300.
    f.clock->advance(289 * 1000);
    f.idle();
    EXPECT_EQ(f.requestsOf("saveSettings"), 0);
    f.clock->advance(1000);
    ASSERT_TRUE(coreWaitUntil([&] { return f.requestsOf("saveSettings") == 1; }));
    f.idle();
    EXPECT_EQ(f.presentedCount<CorePresentationSaveSettingsToCloud>(), 0) << "no message for the timer's upload";

    // The same upload by timer, now refused: success was silent, but a failure is shown to the
    // user.
    f.sim.script(Json {
        { "method", "saveSettings" }, { "error", { { "code", -32000 }, { "message", "Storage unavailable" } } } });
    // With no size known, the resize still arms the timer but stores nothing, so the count of
    // sizes stays at six.
    f.windowSize.reset();
    f.bloc->onWindowResized();
    f.clock->advance(300 * 1000);
    ASSERT_TRUE(coreWaitUntil([&] { return f.presentedCount<CorePresentationSaveSettingsToCloud>() == 1; }));
    EXPECT_FALSE(std::get<CorePresentationSaveSettingsToCloud>(f.presented.last()).isSaved);
    EXPECT_EQ(f.applicationSettings.sizes.size(), 6) << "an unknown size changes no setting";

    // Resetting the simulator removes the scripted error, so the next upload succeeds.
    f.sim.control("POST", QStringLiteral("reset"));
    // The flag asks for a message on success as well, unlike the timer's upload.
    f.bloc->add(CoreSaveSettingsToCloudEvent { true });
    ASSERT_TRUE(coreWaitUntil([&] { return f.presentedCount<CorePresentationSaveSettingsToCloud>() == 2; }));
    EXPECT_TRUE(std::get<CorePresentationSaveSettingsToCloud>(f.presented.last()).isSaved);

    // Closed, the window's and the navigation's notices add nothing.
    waitOrThrow(f.bloc->close());
    f.bloc->onWindowClose();
    f.bloc->onNavigationHistoryChanged(QStringLiteral("CallView"));
    // Five hours would cover the four-hourly version check if its timer had survived. Only 650
    // seconds had passed before the closing, so no check was due earlier.
    f.clock->advance(5 * 3600 * 1000LL);
    f.idle();
    EXPECT_EQ(f.requestsOf("checkVersion"), 0);
}

TEST(CoreBloc, NavigationToTheCallScreenKeepsItsRoute)
{
    Started f;
    f.bloc->onNavigationHistoryChanged(QStringLiteral("CallView"));
    EXPECT_TRUE(f.bloc->state().callViewRoute == QStringLiteral("CallView"));
    // Leaving for a page without a name clears the current page, but the route of the call screen
    // must remain so that the screen can still be found.
    f.bloc->onNavigationHistoryChanged(std::nullopt);
    EXPECT_FALSE(f.bloc->state().currentPageName.has_value());
    EXPECT_TRUE(f.bloc->state().callViewRoute == QStringLiteral("CallView"));
}

// Device changes with a fixed engine: plugging in, pulling out, swapping one
// device for another, a burst of notices.
TEST(CoreBloc, AudioDevicesFollowPlugsPullsAndSwaps)
{
    auto engine = std::make_unique<FixedAudioDevices>();
    // Taken before the engine is moved into the fixture, which owns it from then on; the pointer
    // is valid as long as the fixture lives.
    FixedAudioDevices *audio = engine.get();
    CoreFixture f(coreTestUser(), std::move(engine));
    f.taskbar = detachedTaskbar();
    f.build();
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().listAudioOutputDevices.has_value(); }));
    EXPECT_FALSE(f.bloc->state().mediaDeviceAccessError);
    // With no earlier choice the engine's first device is selected, and silently, as nothing
    // changed for the user.
    EXPECT_TRUE(f.bloc->state().selectedAudioOutput == audio->outputs.first());
    EXPECT_TRUE(f.shown.isEmpty()) << "nothing was selected before";

    const AudioDevice headsetMic { QStringLiteral("hs-mic"), QStringLiteral("Headset microphone"),
        AudioDeviceType::input };
    const AudioDevice headsetOut { QStringLiteral("hs-out"), QStringLiteral("Headset"), AudioDeviceType::output };
    audio->inputs << headsetMic;
    audio->outputs << headsetOut;
    // One notice covers both new devices, since the handler reads the two lists again.
    audio->changed();
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().selectedAudioOutput == headsetOut; }));
    EXPECT_TRUE(f.bloc->state().selectedAudioInput == headsetMic);
    EXPECT_TRUE(f.bloc->state().isAudioDevicesListChanged);
    EXPECT_TRUE(f.settings->getSettings().notificationsAndSoundsSettings.audioOutput == headsetOut);
    EXPECT_TRUE(f.settings->getSettings().notificationsAndSoundsSettings.audioInput == headsetMic);
    // One notification for each direction that changed, the microphone first.
    ASSERT_EQ(f.shown.size(), 2);
    EXPECT_EQ(f.shown[0].title, QStringLiteral("Your microphone changed to: "));
    EXPECT_EQ(f.shown[0].body, QStringLiteral("Headset microphone"));
    EXPECT_EQ(f.shown[1].title, QStringLiteral("Your audio output device changed to: "));
    EXPECT_EQ(f.shown[1].body, QStringLiteral("Headset"));

    // The headset's output is swapped for a speaker: the number of devices
    // stays, the device in use is gone, the new one is taken.
    const AudioDevice dock { QStringLiteral("dock-out"), QStringLiteral("Dock speaker"), AudioDeviceType::output };
    // Both changes are made before the notice, so comparing only the number of devices would miss
    // the swap.
    audio->outputs.removeAll(headsetOut);
    audio->outputs << dock;
    audio->changed();
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().selectedAudioOutput == dock; }));
    EXPECT_TRUE(f.bloc->state().selectedAudioInput == headsetMic);
    // Two from the plugging in and one for the speaker; the microphone did not change and is not
    // announced again.
    EXPECT_EQ(f.shown.size(), 3);

    // Pulled out: back to the system's defaults.
    audio->inputs.removeAll(headsetMic);
    audio->outputs.removeAll(dock);
    for (int i = 0; i < 3; ++i)
        audio->changed(); // a burst: only the first re-read changes anything
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().selectedAudioOutput == audio->outputs.first(); }));
    // Lets the rest of the burst be handled before the notifications are counted: three so far and
    // one for each direction falling back make five.
    f.idle();
    EXPECT_TRUE(f.bloc->state().selectedAudioInput == audio->inputs.first());
    EXPECT_EQ(f.shown.size(), 5);
    EXPECT_FALSE(f.bloc->state().mediaDeviceAccessError);
    EXPECT_TRUE(f.bloc->state().appStatus.isOnline());
}

TEST(CoreBloc, NoUsableMicrophoneMeansDoNotDisturbUntilTheUserSetsTheStatus)
{
    auto engine = std::make_unique<FixedAudioDevices>();
    FixedAudioDevices *audio = engine.get();
    // Emptied before the build, so the start already finds no microphone.
    audio->inputs.clear();
    CoreFixture f(coreTestUser(), std::move(engine));
    f.taskbar = detachedTaskbar();
    f.build();
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().appStatus.id == DndStatus().id; }));
    EXPECT_TRUE(f.bloc->state().mediaDeviceAccessError);
    // The forced status is stored as well, so it would outlast a restart.
    EXPECT_EQ(f.user->getUser()->appStatus.id, DndStatus().id);

    audio->inputs << AudioDevice { QStringLiteral("usb-mic"), QStringLiteral("USB microphone"),
        AudioDeviceType::input };
    audio->changed();
    ASSERT_TRUE(coreWaitUntil([&] { return !f.bloc->state().mediaDeviceAccessError; }));
    // The new microphone is selected and the error cleared without any action by the user; only
    // the status is left as it was.
    EXPECT_TRUE(f.bloc->state().selectedAudioInput == audio->inputs.first());
    EXPECT_EQ(f.bloc->state().appStatus.id, DndStatus().id) << "the user sets the status again";

    // The user's own choice: stored, no notification.
    const int shown = int(f.shown.size());
    // This device is not in the engine's list and no change notice is sent, so what follows comes
    // from the user's event alone.
    const AudioDevice other { QStringLiteral("spk-9"), QStringLiteral("Monitor speakers"), AudioDeviceType::output };
    f.bloc->add(CoreUpdateAudioOutputEvent { other });
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().selectedAudioOutput == other; }));
    EXPECT_TRUE(f.settings->getSettings().notificationsAndSoundsSettings.audioOutput == other);
    EXPECT_EQ(f.shown.size(), shown);
}

TEST(CoreBloc, WakingUpReconnectsAndTheTerminateNoticeAsksToClose)
{
    CoreFixture f;
    f.taskbar = detachedTaskbar();
    std::function<void()> wokeUp;
    std::function<void()> terminate;
    CorePlatform platform;
    // Stands in for the platform's sleep watcher: it keeps the two callbacks for the test to call
    // and returns a plain object for the state object to hold.
    platform.makeSleepHelper = [&](std::function<void()> w, std::function<void()> t) -> std::unique_ptr<QObject> {
        wokeUp = std::move(w);
        terminate = std::move(t);
        return std::make_unique<QObject>();
    };
    f.build(std::move(platform));
    // Both callbacks must have been handed over during the build, as calling an empty function
    // would throw.
    ASSERT_TRUE(wokeUp && terminate);
    wokeUp();
    EXPECT_TRUE(f.voip.journal.contains(QStringLiteral("reconnect")));
    EXPECT_TRUE(coreWaitUntil([&] { return f.channelOpen(QStringLiteral("/notify/4021")); }));
    // A notice to terminate does not close at once; it sets the same flag as the window's close
    // button.
    terminate();
    EXPECT_TRUE(f.bloc->state().closeWindows);
}

TEST(CoreBloc, StartSetsUpTheWindowToastsAndTheTurnRefresherAndCloseUndoesThem)
{
    User withTurn = coreTestUser();
    // The user has a lifetime for TURN credentials and the settings below switch TURN on, which
    // together give the refresher something to do.
    withTurn.turnTtl = 86400;
    CoreFixture f(withTurn);
    Settings settings = Settings::defaultState();
    settings.voIPSettings.useTurn = true;
    settings.applicationSettings.lang = QStringLiteral("pl");
    settings.applicationSettings.alwaysOnTop = false;
    // Written straight to the provider before the build, so the start reads these values instead
    // of the defaults.
    f.settingsProvider->setSettings(settings);
    f.taskbar = detachedTaskbar();
    QStringList journal;
    std::optional<ApplicationSettings> window;
    CorePlatform platform;
    platform.initNotifications = [&]() -> QCoro::Task<> {
        journal << QStringLiteral("toasts");
        co_return;
    };
    platform.startTurnRefresher = [&]() -> QCoro::Task<> {
        journal << QStringLiteral("turn start");
        co_return;
    };
    platform.stopTurnRefresher = [&] { journal << QStringLiteral("turn stop"); };
    platform.setupWindowSize = [&](const ApplicationSettings &a) { window = a; };
    f.build(std::move(platform));
    f.bloc->add(ApplyAppSettingsEvent {});
    ASSERT_TRUE(coreWaitUntil([&] { return journal.size() == 2; }));
    // The order is part of the check: the toasts are set up before the refresher starts.
    EXPECT_EQ(journal, (QStringList { QStringLiteral("toasts"), QStringLiteral("turn start") }));
    // The window callback got the stored settings, here with alwaysOnTop off.
    ASSERT_TRUE(window.has_value());
    EXPECT_FALSE(window->alwaysOnTop);
    EXPECT_EQ(f.bloc->state().lang, QStringLiteral("pl"));

    waitOrThrow(f.bloc->close());
    // The refresher is stopped as part of closing, and nothing is written to the journal after it.
    EXPECT_EQ(journal.last(), QStringLiteral("turn stop"));
}

TEST(CoreStateRecord, CopiesAndBadgeMapKeepValueEquality)
{
    const CoreState state;
    // Removing an index that has no badge gives an equal state.
    EXPECT_EQ(state.removeNavigationMenuNotifyIndex(), state);
    // These methods return a changed copy and leave the const original alone, so each line starts
    // again from the same state.
    EXPECT_EQ(state.addNavigationMenuNotifyIndex(3).navigationMenuNotifyValues.value(0), 3);
    EXPECT_EQ(state.addNavigationMenuNotifyIndex(3).removeNavigationMenuNotifyIndex(), state);
    EXPECT_EQ(newVersionSeverityText(NewVersionSeverity::critical), QStringLiteral("NewVersionSeverity.critical"));
    EXPECT_TRUE(newVersionSeverityFromName(QStringLiteral("block")) == NewVersionSeverity::block);
    // Names are matched with their case, which is why the version test expects "Minor" to count as
    // unknown.
    EXPECT_FALSE(newVersionSeverityFromName(QStringLiteral("Block")).has_value());
}
