/*
 * Runs the core state object against a local service and lets a test see each outcome. Building a
 * CoreFixture starts the simulator, fills the memory storage and wires the repositories to the
 * simulator's ports; the test then sets the taskbar, calls build() and acts through the clock, the
 * simulator's control routes and the public flags. What comes back collects in plain lists and
 * journals that the test reads directly. Two kinds of time are at work: network answers need the
 * real event loop to run, while the state object's timers move with ManualCoreClock::advance().
 * Everything runs in the test's own process, so a test that blocks without running events also
 * stalls the simulator's sockets.
 */
#pragma once

// The core state object over real repositories against the in-process
// simulator (HTTP and events WebSocket), a clock the test moves by hand, and
// recording stand-ins for the VoIP, power-dialer and application-settings
// state objects.

#include "../base/fake_listener_registries.h"
#include "api/api_client.h"
#include "bloc/core/core_bloc.h"
#include "data_providers/api_endpoints.h"
#include "data_providers/app_info_data_provider.h"
#include "data_providers/authentication_api_data_provider.h"
#include "data_providers/call_history_data_provider.h"
#include "data_providers/call_statistic_data_provider.h"
#include "data_providers/check_project_status_and_is_vyd_enabled_provider.h"
#include "data_providers/clients_on_site_data_provider.h"
#include "data_providers/cloud_settings_data_provider.h"
#include "data_providers/custom_status_data_provider.h"
#include "data_providers/departments_data_provider.h"
#include "data_providers/employees_api_data_provider.h"
#include "data_providers/events/desktop_events_data_provider.h"
#include "data_providers/google_sign_in_data_provider.h"
#include "data_providers/inside_info_api_data_provider.h"
#include "data_providers/local_storage/local_storage.h"
#include "data_providers/messenger_api_data_provider.h"
#include "data_providers/mini_crm_api_data_provider.h"
#include "data_providers/qor_version_api_data_provider.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "data_providers/vyd_api_data_provider.h"
#include "repositories/audio_device_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_vyd_enabled_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/inside_info_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/notification_taskbar_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/stored_user_access.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "simulator.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace telvana::test
{

// Key-value storage held in one map. The fixture hands the same instance to the user, settings and
// app-info providers, so what one of them writes another can read. Tests may also look into or
// fill entries directly.
class CoreMemoryStorage : public LocalStorage
{
public:
    // There is nothing to load, so the coroutine finishes without suspending.
    QCoro::Task<> init() override { co_return; }
    std::optional<Json> get(const QString &key) override
    {
        // An absent key gives nullopt, which stays distinct from a key stored with a JSON null.
        const auto found = entries.find(key);
        if (found == entries.end())
            return std::nullopt;
        // Dereferencing a QMap iterator gives the value itself, not a key-value pair as with
        // std::map.
        return *found;
    }
    QCoro::Task<> set(const QString &key, const Json &map) override
    {
        // A QCoro::Task starts running when called, so the entry is in the map before set()
        // returns, even if the caller does not await it. An existing key is overwritten.
        entries.insert(key, map);
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override
    {
        entries.remove(key);
        co_return;
    }
    // The map is the sole copy of the data, so there is no second source to read again and flush()
    // has nothing to write.
    QCoro::Task<> reload() override { co_return; }
    QString filePath() const override { return {}; }
    bool flush() override { return true; }

    QMap<QString, Json> entries;
};

// A clock moved by hand: advance() runs the due timers in order of their
// deadlines; jumpWallClock() sets the wall clock without moving the timers,
// as a user changing the system time would.
class ManualCoreClock : public CoreClock
{
public:
    // A fixed local date and time, so results that depend on the day or hour do not change with
    // the day the test runs.
    QDateTime start { QDate(2026, 12, 17), QTime(10, 0, 0) };
    qint64 monotonic = 0; // ms since start, as timers count
    qint64 wallOffset = 0; // ms the wall clock was set away

    // Example: after advance(5000) and jumpWallClock(3600000) this gives 11:00:05, while monotonic
    // is 5000 and timer deadlines have not shifted.
    QDateTime now() const override { return start.addMSecs(monotonic + wallOffset); }

    // Ids grow and are not reused, so a timer made later cannot take over the entry of an earlier
    // one. The timer keeps a plain pointer to this clock, which must therefore outlive it.
    std::unique_ptr<OneShotTimer> makeTimer() override { return std::make_unique<Timer>(this, ++m_nextId); }

    // A zero sleep still suspends: the caller resumes in a later turn of the event loop, not
    // inline. The manual time does not move meanwhile.
    QCoro::Task<> wait(std::chrono::milliseconds) override
    {
        // Short waits pass at once: the test cares about their order, not their length.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }

    // Picks the earliest due timer, sets the time to its deadline, runs it and searches again, so
    // timers armed by an action also run if they fall within the span. Example: with timers due at
    // 100 and 300, advance(250) runs the first at 100, leaves the second armed and ends at 250. An
    // action that re-arms itself with a delay of 0 stays due and keeps the loop going, so
    // repeating timers need a positive delay.
    void advance(qint64 ms)
    {
        const qint64 target = monotonic + ms;
        for (;;) {
            // Queued events and resumed coroutines may arm or stop timers, so they run before each
            // search for the next one.
            QCoreApplication::processEvents();
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                // The strict comparison keeps the first candidate on equal deadlines. The map is
                // ordered by id, so the timer made first runs first.
                if (it->second.due <= target && (next == m_timers.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == m_timers.end())
                break;
            // A deadline already behind the current time, as a negative delay would give, must not
            // turn the time back.
            monotonic = std::max(monotonic, next->second.due);
            // The action is moved out and the entry erased before the call. Inside its own action
            // the timer thus reads as inactive and may be started again or destroyed; erasing
            // afterwards would wipe out a restart.
            auto action = std::move(next->second.action);
            m_timers.erase(next);
            action();
        }
        // The time reaches the full target even if no timer was due, or the last one was due
        // earlier.
        monotonic = target;
        QCoreApplication::processEvents();
    }
    // Jumps add up, and a negative value sets the wall clock back.
    void jumpWallClock(qint64 ms) { wallOffset += ms; }

    // How many timers are armed, and the one due first (ms from now).
    int armed() const { return static_cast<int>(m_timers.size()); }

private:
    struct Pending {
        // Counted on the monotonic scale, which is why a wall clock jump does not touch it.
        qint64 due = 0;
        std::function<void()> action;
    };
    // A handle without state of its own: being armed means having an entry in the clock's map
    // under this id.
    class Timer : public OneShotTimer
    {
    public:
        Timer(ManualCoreClock *clock, int id)
            : m_clock(clock)
            , m_id(id)
        {
        }
        // Dropping a timer cancels its action, so a callback into a destroyed owner is not left in
        // the map.
        ~Timer() override { m_clock->m_timers.erase(m_id); }
        void start(int milliseconds, std::function<void()> action) override
        {
            // Starting an armed timer replaces its entry. Example: started at 0 and again at 60,
            // both with a delay of 100, it runs once, at 160.
            m_clock->m_timers[m_id] = Pending { m_clock->monotonic + milliseconds, std::move(action) };
        }
        // Erasing an id that is not in the map does nothing, so stopping an idle or finished timer
        // is allowed.
        void stop() override { m_clock->m_timers.erase(m_id); }
        bool isActive() const override { return m_clock->m_timers.count(m_id) > 0; }

    private:
        ManualCoreClock *m_clock;
        int m_id;
    };

    std::map<int, Pending> m_timers;
    int m_nextId = 0;
};

// The VoIP state object as the core state object sees it; records what it is told.
class RecordingVoIP : public CoreVoIPLink
{
public:
    bool closed = false;
    QList<Call> calls;
    std::optional<Call> active;
    // One line per command in the order received, so a test can compare the sequence as well as
    // the content. The queries isClosed(), callingCalls() and activeCall() leave no line.
    QStringList journal;
    // endAllCalls() ends the calls at once (a VoIP state that hangs up quickly).
    bool endsCallsAtOnce = true;

    bool isClosed() const override { return closed; }
    QList<Call> callingCalls() const override { return calls; }
    std::optional<Call> activeCall() const override { return active; }
    void acceptCall(const QString &id) override { journal << QStringLiteral("accept ") + id; }
    void declineCall(const QString &id) override { journal << QStringLiteral("decline ") + id; }
    void endCall(const QString &id) override { journal << QStringLiteral("end ") + id; }
    // Runs after the journal line and before the calls are cleared, so the hook still sees them in
    // calls and active.
    std::function<void()> onEndAll;
    void endAllCalls() override
    {
        journal << QStringLiteral("endAll");
        if (onEndAll)
            onEndAll();
        // With endsCallsAtOnce off, the calls stay listed until the test clears them, which
        // imitates a hang-up that takes time.
        if (endsCallsAtOnce) {
            calls.clear();
            active.reset();
        }
    }
    void reconnect() override { journal << QStringLiteral("reconnect"); }
    void deliverCallerData(
        const QString &number, const QString &clientId, const QString &from, const QString &to) override
    {
        // The arg() overload with several strings fills all places in one pass, so a percent sign
        // followed by a digit inside a value is not expanded again.
        journal << QStringLiteral("callerData %1|%2|%3|%4").arg(number, clientId, from, to);
    }
    void deliverTransferResult(const QString &number, const QString &to, const QString &externalFrom,
        const std::optional<QString> &clientId) override
    {
        journal << QStringLiteral("transfer %1|%2|%3|%4")
                       .arg(number, to, externalFrom, clientId.value_or(QStringLiteral("<none>")));
    }
    void deliverClientName(const QString &number, const QString &name) override
    {
        journal << QStringLiteral("clientName %1|%2").arg(number, name);
    }
    // The journal keeps the number but not the CRM data, so a test can check arrival and order
    // here, not content.
    void deliverCrmData(const QString &number, const CRMCallData &) override
    {
        journal << QStringLiteral("crmData ") + number;
    }
};

struct RecordingPowerDialer : CorePowerDialerLink {
    int loads = 0;
    void load() override { ++loads; }
};

struct RecordingApplicationSettings : CoreApplicationSettingsLink {
    // Each report is appended, repeats included, so a test can also see that a size was sent
    // twice.
    QList<QSize> sizes;
    void updateAppSize(int width, int height) override { sizes << QSize(width, height); }
};

// An audio engine with fixed lists (the PulseAudio paths have a test of their own).
class FixedAudioDevices : public BaseAudioDevicesDataProvider
{
public:
    // Changing a list does not announce itself; call changed() afterwards to tell the listeners.
    QList<AudioDevice> inputs { { QStringLiteral("mic-1"), QStringLiteral("Built-in microphone"),
        AudioDeviceType::input } };
    QList<AudioDevice> outputs { { QStringLiteral("spk-1"), QStringLiteral("Built-in speakers"),
        AudioDeviceType::output } };
    bool usable = true;

    // The answers are copied before the coroutine starts: members are never
    // handed to co_return.
    QCoro::Task<std::optional<QList<AudioDevice>>> getOutputDevices() override
    {
        // The explicit type wraps the list in an optional that holds a value even when the list is
        // empty, so "no devices" differs from "no answer".
        return ready<std::optional<QList<AudioDevice>>>(outputs);
    }
    QCoro::Task<std::optional<QList<AudioDevice>>> getInputDevices() override
    {
        return ready<std::optional<QList<AudioDevice>>>(inputs);
    }
    QCoro::Task<std::optional<AudioDevice>> getDefaultOutputDevice() override
    {
        // The first entry counts as the default, and an empty list gives nullopt. Since
        // setOutputDevice() drops its argument, choosing a device does not change this answer.
        return ready<std::optional<AudioDevice>>(
            outputs.isEmpty() ? std::nullopt : std::optional<AudioDevice>(outputs.first()));
    }
    QCoro::Task<std::optional<AudioDevice>> getDefaultInputDevice() override
    {
        return ready<std::optional<AudioDevice>>(
            inputs.isEmpty() ? std::nullopt : std::optional<AudioDevice>(inputs.first()));
    }
    QCoro::Task<> setOutputDevice(AudioDevice) override { return done(); }
    QCoro::Task<> setInputDevice(AudioDevice) override { return done(); }
    QCoro::Task<bool> checkAudioDevicesAreAvailable() override { return ready<bool>(usable); }
    QCoro::Task<std::optional<AudioDevice>> getConnectedOutputDevice() override
    {
        return ready<std::optional<AudioDevice>>(std::nullopt);
    }
    QCoro::Task<std::optional<AudioDevice>> getConnectedInputDevice() override
    {
        return ready<std::optional<AudioDevice>>(std::nullopt);
    }
    void changed() { notifyListeners(QStringLiteral("devicechange")); }

private:
    // Taking the value as a parameter places it in the coroutine's own frame, so later changes to
    // the lists do not reach a task already made.
    template <class T> static QCoro::Task<T> ready(T value) { co_return value; }
    static QCoro::Task<> done() { co_return; }
};

// Runs the event loop until the condition holds or the bound passes.
// The simulator in the test process, answering from the golden data of the
// service where there is some, else from its demo data.
class CoreSimulator
{
public:
    CoreSimulator()
    {
        simulator::Simulator::Options options;
        // No fixed port is assumed here; the fixture asks the running simulator for httpPort() and
        // wsPort() when it builds addresses.
        options.portBase = 0;
        options.dataFolders << QStringLiteral(TELVANA_SIMULATOR_DATA_DIR)
                            << QStringLiteral(TELVANA_TEST_FIXTURES_DIR "/service");
        started = sim.start(options);
        // The ASSERT macros of GoogleTest return from the function and cannot be used in a
        // constructor. The test therefore goes on after a failed start, and started keeps the
        // result.
        EXPECT_TRUE(started) << sim.errorString().toStdString();
    }
    // Calls the simulator's handler directly instead of going over a socket, so the answer is
    // there on return without running the event loop. An empty answer becomes a JSON null; one
    // that is not JSON makes parse() throw.
    simulator::Json control(
        const QByteArray &verb, const QString &route, const simulator::Json &body = simulator::Json::object())
    {
        simulator::HttpRequest request;
        request.method = verb;
        request.path = QStringLiteral("/_control/") + route;
        request.body = QByteArray::fromStdString(body.dump());
        const auto response = sim.handle(request);
        return response.body.isEmpty() ? simulator::Json() : simulator::Json::parse(response.body.toStdString());
    }
    // The answer is dropped; a test that needs it calls control() itself.
    void script(const simulator::Json &body) { control("POST", QStringLiteral("script"), body); }

    simulator::Simulator sim;
    bool started = false;
};

// The condition is tested before the first events are processed, so one that already holds returns
// at once. The time is real time, not that of ManualCoreClock, and a slow event handler can
// stretch the wait past the bound.
inline bool coreWaitUntil(const std::function<bool()> &condition, int boundMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Tested once more, so a condition met during the last round still counts although the bound
    // has passed.
    return condition();
}

// The signed-in employee of these tests: project 4021, messenger id vrok-77.
inline User coreTestUser()
{
    // Each call makes a new value, so a test can change fields before passing it to CoreFixture.
    User user;
    user.id = 4021;
    user.username = QStringLiteral("anna.petrova");
    user.kongAuthKey = QStringLiteral("kong-secret");
    user.vrokId = QStringLiteral("vrok-77");
    user.staffId = 1209;
    user.userId = 77;
    user.qorSip = QStringLiteral("sip301_orv");
    user.qorPassword = QStringLiteral("sip-secret");
    user.apiToken = QStringLiteral("api-token-1");
    return user;
}

// Owns everything around the state object. The order is: construct, set taskbar and any flags,
// call build(), then act and read the lists. Members are destroyed in reverse order of
// declaration, so the simulator goes last and the objects below it must not be moved above it
// without care.
struct CoreFixture {
    // Notifications as the platform shows them: body, title, sound.
    struct Shown {
        QString body;
        QString title;
        bool sound = false;
    };

    // Passing nullopt for the user starts the test signed out; passing another audio provider
    // replaces the fixed lists.
    explicit CoreFixture(std::optional<User> storedUser = coreTestUser(),
        std::unique_ptr<BaseAudioDevicesDataProvider> audio = std::make_unique<FixedAudioDevices>())
    {
        storage = std::make_shared<CoreMemoryStorage>();
        user = std::make_shared<UserDataProvider>(storage);
        settingsProvider = std::make_shared<SettingsDataProvider>(storage);
        if (storedUser)
            user->setUser(*storedUser);
        settingsProvider->setSettings(Settings::defaultState());
        // The provider is a temporary that lives until the end of this statement, so the task is
        // waited for here. The version repository later reads through its own provider over the
        // same storage.
        waitOrThrow(AppInfoDataProvider(storage).setAppInfo(AppInfo { QStringLiteral("telvana"),
            QStringLiteral("1.4.0"), QStringLiteral("main"), QStringLiteral("abc123"), QStringLiteral("linux") }));
        clock = std::make_shared<ManualCoreClock>();
        // The simulator is a member and was started before this body began, so its ports are known
        // by now.
        buildRepositories(std::move(audio));
    }

    ~CoreFixture()
    {
        // The pointer is empty when the test never called build().
        if (bloc)
            waitOrThrow(bloc->close());
        // The state object's callbacks write into presented, streamed, shown and other members
        // declared after it. Left to the normal member order, those would be destroyed first, so
        // it is released here while they still exist.
        bloc.reset();
    }

    ApiEndpoints endpoints() const
    {
        return ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(sim.sim.httpPort())));
    }
    // A client that never waits for a back-off.
    static std::unique_ptr<ApiClient> client()
    {
        ApiClientOptions options;
        options.wait = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        // A constant in place of chance keeps repeated runs alike.
        options.random = [](int) { return 0; };
        return std::make_unique<ApiClient>(options);
    }

    // Builds every repository except taskbar, which the test supplies. Each data provider gets an
    // API client of its own.
    void buildRepositories(std::unique_ptr<BaseAudioDevicesDataProvider> audio)
    {
        const ApiEndpoints e = endpoints();
        // The lambdas hold a copy of the shared pointer and fetch the user at each call, so a
        // sign-in or sign-out during the test is seen by the repositories that use this access.
        StoredUserAccess users { [u = user]() { return u->getUser(); }, [u = user](const User &v) { u->setUser(v); } };
        auto vyd = std::make_shared<VYDAPIDataProvider>(client(), e);
        auto statuses = std::make_shared<CustomStatusDataProvider>(client(), e);
        userRepository = std::make_unique<UserRepository>(user, UserRepository::sendingThrough(vyd),
            [statuses](qint64 projectId) { return statuses->getCustomStatusesList(projectId); });
        AuthenticationRepository::Hooks hooks;
        // Empty hooks keep sign-in and sign-out from touching the log settings. The fixture's
        // preventClose flag is therefore set by the platform callback in build(), not from here.
        hooks.setDebugMode = [](DebugLevel) {};
        hooks.enableDebugLogging = [] {};
        hooks.disableDebugLogging = [] {};
        hooks.setPreventClose = [](bool) {};
        authentication
            = std::make_unique<AuthenticationRepository>(std::make_shared<AuthenticationAPIDataProvider>(client(), e),
                settingsProvider, user, std::make_shared<GoogleSignInDataProvider>(), hooks);
        messenger
            = std::make_unique<MessengerAPIRepository>(users, std::make_shared<MiniCrmAPIDataProvider>(client(), e),
                std::make_shared<MessengerAPIDataProvider>(client(), e));
        settings = std::make_unique<SettingsRepository>(
            settingsProvider, user, std::make_unique<CloudSettingsDataProvider>(client(), e));
        contactBook
            = std::make_unique<ContactBookRepository>(users, std::make_shared<MiniCrmAPIDataProvider>(client(), e),
                std::make_shared<EmployeesAPIDataProvider>(client(), e),
                std::make_shared<DepartmentsDataProvider>(client(), e));
        callHistory = std::make_unique<CallHistoryRepository>(user, settingsProvider,
            std::make_unique<CallHistoryDataProvider>(client(), e),
            CallHistoryRepository::contactBookOf(contactBook.get()));
        clientsOnSite
            = std::make_unique<ClientsOnSiteRepository>(user, std::make_shared<ClientsOnSiteDataProvider>(client(), e));
        auto settingsReader = settingsProvider;
        insideInfo = std::make_unique<InsideInfoRepository>(
            users, [settingsReader]() { return settingsReader->getSettings(); },
            std::make_shared<InsideInfoAPIDataProvider>(client(), e),
            std::make_shared<MiniCrmAPIDataProvider>(client(), e));
        projectStatus = std::make_unique<CheckProjectStatusAndIsVydEnabledRepository>(
            std::make_unique<CheckProjectStatusAndIsVydEnabledProvider>(client(), e), user);
        callStatistic
            = std::make_unique<CallStatisticRepository>(std::make_unique<CallStatisticDataProvider>(client(), e), user);
        version = std::make_unique<VersionRepository>(
            std::make_unique<AppInfoDataProvider>(storage), std::make_unique<QORVersionAPIDataProvider>(client(), e));
        // Both event channels share one port and differ in their path; the last address is host
        // and port without a scheme.
        const QString ws = QStringLiteral("ws://127.0.0.1:%1").arg(sim.sim.wsPort());
        events = std::make_unique<EventsRepository>([u = user]() { return u->getUser(); },
            std::make_unique<DesktopEventsDataProvider>(EventsChannelAddresses { ws + QStringLiteral("/notify/"),
                ws + QStringLiteral("/chat/"), QStringLiteral("127.0.0.1:%1").arg(sim.sim.wsPort()) }));
        audioDevices = std::make_unique<AudioDeviceRepository>(std::move(audio));
    }

    // Builds the state object, with the platform given by the test or the fixture's own.
    CoreBloc &build(std::optional<CorePlatform> given = std::nullopt)
    {
        CorePlatform platform;
        if (given) {
            // A platform given by the test replaces all of these callbacks, so shown, preventClose
            // and crashUser then stay as they were unless its own callbacks write them.
            platform = std::move(*given);
        } else {
            platform.notify = [this](const QString &body, const QString &title, bool sound) {
                shown << Shown { body, title, sound };
            };
            // The flags are read through this at each call, so a test can change resumed, online
            // or windowSize after build() and the next query sees it.
            platform.isResumed = [this] { return resumed; };
            platform.isOnline = [this]() -> QCoro::Task<bool> { co_return online; };
            platform.windowSize = [this] { return windowSize; };
            platform.setPreventClose = [this](bool prevent) { preventClose = prevent; };
            platform.setCrashReportUser = [this](const Json &u) { crashUser = u; };
        }
        // Set for a given platform too, so advance() governs the state object's timers in either
        // case.
        platform.clock = clock;
        // Every repository pointer is dereferenced below, so taskbar must hold an object by now.
        // Designated initializers have to follow the order in which CoreRepositories declares its
        // fields.
        bloc = createBloc<CoreBloc>(
            CoreRepositories {
                .user = *userRepository,
                .taskbar = *taskbar,
                .authentication = *authentication,
                .messenger = *messenger,
                .settings = *settings,
                .callHistory = *callHistory,
                .contactBook = *contactBook,
                .clientsOnSite = *clientsOnSite,
                .audioDevices = *audioDevices,
                .insideInfo = *insideInfo,
                .projectStatus = *projectStatus,
                .callStatistic = *callStatistic,
                .version = *version,
                .events = *events,
            },
            CoreLinks { voip, applicationSettings, powerDialer }, std::move(platform), lifecycle, internet);
        bloc->subscribePresentation(&context, [this](const CorePresentationEvent &e) { presented << e; });
        bloc->coreEvents().subscribe(&context, [this](const CoreStreamEvent &e) { streamed << e; });
        return *bloc;
    }

    // Runs the event loop for a while (answers that must not come).
    void idle(int ms = 150)
    {
        // A condition that never holds makes the wait last for the whole bound. This is real time;
        // timers of the manual clock do not come due by it.
        coreWaitUntil([] { return false; }, ms);
    }

    // The requests the simulator received with this JSON-RPC method.
    int requestsOf(const std::string &method) const
    {
        int n = 0;
        // Requests without an rpcMethod compare as an empty string, so they are not counted for a
        // named method.
        for (const Json &r : sim.sim.receivedRequests())
            n += r.value("rpcMethod", std::string()) == method ? 1 : 0;
        return n;
    }
    Json lastParamsOf(const std::string &method) const
    {
        const auto &all = sim.sim.receivedRequests();
        // Searched from the end, so the latest matching request wins.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->value("rpcMethod", std::string()) == method)
                return Json::parse((*it)["body"].get<std::string>())["params"];
        }
        return Json();
    }
    bool channelOpen(const QString &channel) const { return sim.sim.openChannels().contains(channel); }
    // The message travels to the state object over the WebSocket, so wait with coreWaitUntil() for
    // its effect instead of checking right after the call.
    void push(const QString &channel, const Json &message)
    {
        sim.control(
            "POST", QStringLiteral("push"), Json { { "channel", channel.toStdString() }, { "message", message } });
    }
    // The bodies of the notifications shown so far.
    QStringList bodies() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.body;
        return out;
    }
    template <class T> int presentedCount() const
    {
        // Counts everything presented since build(). T must be one of the event variant's
        // alternatives, or this does not compile.
        return static_cast<int>(std::count_if(presented.begin(), presented.end(),
            [](const CorePresentationEvent &e) { return std::holds_alternative<T>(e); }));
    }

    // Declared first so that it is running before anything asks for its ports and is still there
    // when the repositories are destroyed.
    CoreSimulator sim;
    std::shared_ptr<CoreMemoryStorage> storage;
    std::shared_ptr<UserDataProvider> user;
    std::shared_ptr<SettingsDataProvider> settingsProvider;
    std::shared_ptr<ManualCoreClock> clock;

    std::unique_ptr<UserRepository> userRepository;
    std::unique_ptr<AuthenticationRepository> authentication;
    std::unique_ptr<MessengerAPIRepository> messenger;
    std::unique_ptr<SettingsRepository> settings;
    std::unique_ptr<ContactBookRepository> contactBook;
    std::unique_ptr<CallHistoryRepository> callHistory;
    std::unique_ptr<ClientsOnSiteRepository> clientsOnSite;
    std::unique_ptr<InsideInfoRepository> insideInfo;
    std::unique_ptr<CheckProjectStatusAndIsVydEnabledRepository> projectStatus;
    std::unique_ptr<CallStatisticRepository> callStatistic;
    std::unique_ptr<VersionRepository> version;
    std::unique_ptr<EventsRepository> events;
    std::unique_ptr<AudioDeviceRepository> audioDevices;
    // Set by the test before build(): the badge over a bus of its own, or a detached one.
    std::unique_ptr<NotificationTaskbarRepository> taskbar;

    RecordingVoIP voip;
    RecordingPowerDialer powerDialer;
    RecordingApplicationSettings applicationSettings;
    FakeLifecycle lifecycle;
    FakeInternet internet;

    QObject context;
    std::unique_ptr<CoreBloc> bloc;
    QList<CorePresentationEvent> presented;
    QList<CoreStreamEvent> streamed;
    QList<Shown> shown;
    bool resumed = false;
    bool online = false;
    // Set to nullopt to imitate a platform that reports no window size.
    std::optional<QSize> windowSize = QSize(420, 720);
    bool preventClose = false;
    // Holds the last value sent; earlier ones are overwritten.
    Json crashUser;
};

} // namespace telvana::test
