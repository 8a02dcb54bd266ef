/*
 * Lets tests drive a dialer bloc without SIP. Rows are fetched and acknowledged by a real API
 * client over loopback HTTP, so a test can read the outcome from the simulator's request log as
 * well as from the bloc's state. Dial requests end in a recorder that only notes them, and time
 * moves only with the manual clock. States and notices are gathered from the moment the harness is
 * built.
 */
#pragma once

// A power dialer over the in-process simulator's demo campaign, a call
// engine that records what it is asked and a manual clock.

#include "../voip/voip_test_support.h"
#include "bloc/power_dialer/power_dialer_bloc.h"
#include "bloc/power_dialer/power_dialer_voip.h"
#include "data_providers/power_dialer_api_data_provider.h"
#include "repositories/power_dialer_repository.h"
#include "support/await.h"
#include "tools/simulator/in_process_simulator.h"

namespace telvana::test
{

// The journal mixes both kinds of request and so shows their order, while calls holds the dialled
// numbers alone for counting.
class RecordingVoip : public PowerDialerVoip
{
public:
    void endSpyCall() override { journal.append(QStringLiteral("endSpy")); }
    void callTheNumber(const QString &number) override
    {
        journal.append(QStringLiteral("call ") + number);
        calls.append(number);
    }
    bool disableOutgoingCall() const override { return full; }

    QStringList journal;
    QStringList calls;
    // Set by a test to make the engine report that no further outgoing call is possible.
    bool full = false;
};

// Both dialer flags are on, so the account has access to the dialer and numbers to call. It is
// inline because several test sources may include this header.
inline User campaignEmployee()
{
    Account account;
    account.id = 4021;
    account.staffId = 7001;
    account.kongAuthKey = QStringLiteral("demo-project-api-key");
    account.hasAccessToPowerDialer = true;
    account.campaignsHasNumbersForPowerDialer = true;
    return User::fromAccount(account, OnlineStatus(), QStringLiteral("anna"), QStringLiteral("pw"),
        QStringLiteral("qorpw"), QStringLiteral("anna_1001"), std::nullopt, std::nullopt, std::nullopt,
        LoginType::credentials);
}

struct DialerHarness {
    DialerHarness()
        : storage(std::make_shared<VoIPMemoryStorage>())
        , userData(std::make_shared<UserDataProvider>(storage))
        , settingsData(std::make_shared<SettingsDataProvider>(storage))
        , users(
              userData, [](QString, QString, bool, std::optional<qint64>) -> QCoro::Task<bool> { co_return true; },
              [](qint64) -> QCoro::Task<QList<CustomStatus>> { co_return QList<CustomStatus> {}; })
        , settings(settingsData, userData)
        , repository(userData, std::make_unique<PowerDialerAPIDataProvider>(client(), endpoints()))
        , clock(std::make_shared<ManualVoIPClock>())
    {
        // User and settings are stored before the bloc is created, so it finds them from its first
        // read on.
        userData->setUser(campaignEmployee());
        settingsData->setSettings(Settings::defaultState());
        bloc = createBloc<PowerDialerBloc>(repository, users, telephony, settings, events, lifecycle, internet, clock);
        bloc->setVoip(&voip);
        bloc->subscribe(&context, [this](const PowerDialerState &s) { states.append(s); });
        bloc->subscribePresentation(&context, [this](const PowerDialerPresentationEvent &e) { notices.append(e); });
    }
    // Closing is awaited here, while the members still exist: states and notices are declared
    // after the bloc and are destroyed before it, yet its subscriptions append to them.
    ~DialerHarness() { waitOrThrow(bloc->close()); }

    std::unique_ptr<ApiClient> client()
    {
        ApiClientOptions options;
        options.wait = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        // A fixed 0 keeps the client's timing choices the same from run to run.
        options.random = [](int) { return 0; };
        return std::make_unique<ApiClient>(options);
    }
    ApiEndpoints endpoints() const
    {
        return ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())));
    }

    // Null in any other state. The pointer leads into the bloc's current state, so fetch it again
    // after the event loop has run.
    const PowerDialerLoadedState *loaded() const { return std::get_if<PowerDialerLoadedState>(&bloc->state()); }
    bool isLoading() const { return std::holds_alternative<PowerDialerLoadingState>(bloc->state()); }
    bool isError() const { return std::holds_alternative<PowerDialerErrorState>(bloc->state()); }

    // "501/ok", ... in the order the simulator received them.
    QStringList acks() const
    {
        // Drops the prefix and then the middle part: "/power-dialer/campaign-rows/501/ack/ok"
        // becomes "501/ack/ok" and then "501/ok".
        QStringList out;
        const QString prefix = QStringLiteral("/power-dialer/campaign-rows/");
        for (const auto &request : server.sim.receivedRequests()) {
            const QString target = QString::fromStdString(request["target"].get<std::string>());
            if (request["method"] == "POST" && target.startsWith(prefix))
                out << target.mid(prefix.size()).replace(QStringLiteral("/ack/"), QStringLiteral("/"));
        }
        return out;
    }
    int fetches() const
    {
        // Counts requests as received, so a repeated attempt by the client counts again.
        int n = 0;
        for (const auto &request : server.sim.receivedRequests())
            if (request["method"] == "GET"
                && request["target"].get<std::string>().starts_with("/power-dialer/campaign-rows/staffs/"))
                ++n;
        return n;
    }

    // Starts and waits for the dial of the row.
    void startAndWaitForCall(int expectedCalls)
    {
        bloc->add(PowerDialerStartEvent { &voip });
        // expectedCalls is the total since the harness was built, not an increase: pass 2 for the
        // second dial. A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(waitFor([&] { return voip.calls.size() >= expectedCalls && loaded(); }));
    }
    void waitForCountdown()
    {
        // A state with isTimer set is not enough: the countdown itself must be running before a
        // test advances the clock.
        ASSERT_TRUE(waitFor([&] { return loaded() && loaded()->isTimer && bloc->isCountdownRunning(); }));
    }

    // Members are built in this order, whatever the initializer list says. The server comes first
    // because endpoints() asks it for its port while the repository is being built.
    InProcessSimulator server;
    std::shared_ptr<VoIPMemoryStorage> storage;
    std::shared_ptr<UserDataProvider> userData;
    std::shared_ptr<SettingsDataProvider> settingsData;
    UserRepository users;
    SettingsRepository settings;
    TelephonyDataStoreRepository telephony;
    PowerDialerRepository repository;
    std::shared_ptr<ManualVoIPClock> clock;
    FakeLifecycle lifecycle;
    FakeInternet internet;
    FakeEvents events;
    RecordingVoip voip;
    QObject context;
    std::unique_ptr<PowerDialerBloc> bloc;
    QList<PowerDialerState> states;
    QList<PowerDialerPresentationEvent> notices;
};

} // namespace telvana::test
