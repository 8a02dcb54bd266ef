/*
 * Builds a complete call-history state object for tests and records the states it emits. Events go
 * in through history, requests run over HTTP to the in-process server, and results come back into
 * historyStates and the current state, which the helpers read. One field, now, drives the time of
 * both the data provider and the repository, so moving it ages whatever either keeps. The state
 * object works on the repositories, the telephony store and the VoIP object by reference, so it is
 * created last and closed first.
 */
#pragma once

// The call history's state object over the real repositories and the
// in-process simulator: the contact book of the simulator's demo project, a
// VoIP state object without a SIP line, and a hand-moved clock for the caches.

#include "../voip/voip_test_support.h"
#include "bloc/call_history/call_history_bloc.h"
#include "bloc/contact_book/contact_book_fixture.h"
#include "data_providers/call_history_data_provider.h"
#include "data_providers/settings_data_provider.h"
#include "repositories/call_history_repository.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace telvana::test
{

struct HistoryFixture : ContactBookFixture {
    HistoryFixture()
    {
        settingsData->setSettings(Settings::defaultState());
        const ApiEndpoints endpoints
            = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())));
        historyRepository = std::make_unique<CallHistoryRepository>(users, settingsData,
            std::make_unique<CallHistoryDataProvider>(ServiceSimulator::client(), endpoints, [this] { return now; }),
            CallHistoryRepository::contactBookOf(repository.get()), [this] { return now.toMSecsSinceEpoch(); });
        userRepository = std::make_unique<UserRepository>(users, nullptr, nullptr);
        voipBloc = voip.makeBloc();
        history = createBloc<CallHistoryBloc>(
            *historyRepository, *userRepository, telephony, *voipBloc, *bloc, historyLifecycle, historyInternet);
        history->subscribe(&context, [this](const CallHistoryState &s) { historyStates.append(s); });
    }
    // Closing is waited for here, while the members are still alive; history goes first because it
    // was given voipBloc by reference.
    ~HistoryFixture()
    {
        waitOrThrow(history->close());
        waitOrThrow(voipBloc->close());
    }

    const CallHistoryLoadedState *shown() const { return std::get_if<CallHistoryLoadedState>(&history->state()); }
    QStringList myCallers() const
    {
        QStringList out;
        if (shown())
            for (const MyCall &c : shown()->myCallsList)
                out << c.caller + QLatin1Char('>') + c.dst;
        return out;
    }
    // Matches a request by RPC method name or by path, so kMissed and kCallList both work as the
    // argument.
    int fetches(const char *what) const
    {
        int n = 0;
        for (const Json &r : server.sim.receivedRequests())
            n += (r.value("rpcMethod", std::string()) == what || r["path"] == what) ? 1 : 0;
        return n;
    }
    int loadingStates() const
    {
        return int(std::count_if(historyStates.begin(), historyStates.end(),
            [](const CallHistoryState &s) { return std::holds_alternative<CallHistoryLoadingState>(s); }));
    }
    // The platform reports a finished call to the service.
    void reportCall(const Json &record) { server.control("POST", QStringLiteral("callRecord"), record); }
    // A state from an earlier load would satisfy shown() at once, so a newly emitted state is
    // required too. A failed assertion here leaves just this helper, not the calling test.
    void loadAndWait()
    {
        const qsizetype before = historyStates.size();
        history->add(CallHistoryLoadEvent {});
        ASSERT_TRUE(spinUntil([&] { return historyStates.size() > before && shown(); }));
    }
    // The condition is never true, so this runs events for the whole time; a test can then claim
    // that nothing more happened.
    void idle(int ms = 200)
    {
        spinUntil([] { return false; }, ms);
    }

    std::shared_ptr<SettingsDataProvider> settingsData = std::make_shared<SettingsDataProvider>(storage);
    std::unique_ptr<CallHistoryRepository> historyRepository;
    std::unique_ptr<UserRepository> userRepository;
    TelephonyDataStoreRepository telephony;
    VoIPHarness voip;
    std::unique_ptr<VoIPBloc> voipBloc;
    FakeLifecycle historyLifecycle;
    FakeInternet historyInternet;
    std::unique_ptr<CallHistoryBloc> history;
    QList<CallHistoryState> historyStates;
};

inline const char *kCallList = "/api/calls/list";
inline const char *kMissed = "getDataForMissedCallsForQOR";

} // namespace telvana::test
