/*
 * Lets a test drive the CRM card's state object from both sides: events go in through open() or
 * the bloc itself, server messages through push(), and each state that comes out is appended to a
 * list. The constructor stores the user and waits for the events channel, so push() works as soon
 * as a test starts. open() has to come before loaded(), which reads the bloc it creates. The
 * simulator's request log tells whether a look-up was made, and idle() gives unwanted answers time
 * to arrive.
 */
#pragma once

// The CRM card's state object over the real repositories, an in-process
// simulator serving the demo CRM numbers, and its events WebSocket.

#include "bloc/base/fake_listener_registries.h"
#include "bloc/contact_book/contact_book_fixture.h"
#include "bloc/inside_info_crm/inside_info_crm_bloc.h"
#include "data_providers/events/desktop_events_data_provider.h"
#include "repositories/events_repository.h"
#include "repositories/inside_info_repository.h"

namespace telvana::test
{

struct InsideInfoCRMFixture {
    explicit InsideInfoCRMFixture(bool externalCrm = true)
    {
        User user = testUser();
        // Chooses the kind of CRM: true for an external integration, false for the built-in
        // mini-CRM, whose synchronised event makes the card look up again.
        user.crmIntegrationExists = externalCrm;
        users->setUser(user);
        const ApiEndpoints endpoints
            = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())));
        insideInfo = std::make_unique<InsideInfoRepository>(
            StoredUserAccess { [this] { return users->getUser(); }, [this](const User &u) { users->setUser(u); } },
            [] { return std::optional<Settings>(Settings {}); },
            std::make_shared<InsideInfoAPIDataProvider>(ServiceSimulator::client(), endpoints),
            std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), endpoints));
        userRepository = std::make_unique<UserRepository>(users, nullptr, nullptr);
        const QString ws = QStringLiteral("ws://127.0.0.1:%1").arg(server.sim.wsPort());
        events = std::make_unique<EventsRepository>([u = users]() { return u->getUser(); },
            std::make_unique<DesktopEventsDataProvider>(EventsChannelAddresses { ws + QStringLiteral("/notify/"),
                ws + QStringLiteral("/chat/"), QStringLiteral("127.0.0.1:%1").arg(server.sim.wsPort()) }));
        waitOrThrow(events->connect());
        // The simulator must list the channel before a test pushes to it, or there would be nobody
        // to deliver to.
        spinUntil([this] { return server.sim.openChannels().count(QStringLiteral("/notify/5021")) == 1; });
    }
    ~InsideInfoCRMFixture()
    {
        // A test may never call open(), so the bloc can be null. It is closed while the events
        // repository and the list of states still exist, and close() also waits for a look-up that
        // is still running.
        if (bloc)
            waitOrThrow(bloc->close());
        events->destroy();
    }

    // Builds the card's state object and asks for the number, as the view does.
    InsideInfoCRMBloc &open(const QString &number)
    {
        bloc = createBloc<InsideInfoCRMBloc>(
            number, *insideInfo, telephonyData, *userRepository, *events, lifecycle, internet);
        // Subscribed before the request is added, so the loading state is recorded too.
        bloc->subscribe(&context, [this](const InsideInfoCRMState &s) { states.append(s); });
        bloc->add(InsideInfoCRMRequestEvent { number });
        return *bloc;
    }
    // Points into the bloc's current state, so it is good only until the next state; copy the
    // value to keep it. Null in any other state.
    const InsideInfoCRMLoadedState *loaded() const { return std::get_if<InsideInfoCRMLoadedState>(&bloc->state()); }
    int crmRequests() const
    {
        int n = 0;
        for (const Json &r : server.sim.receivedRequests()) {
            const QString target = QString::fromStdString(r.value("target", std::string()));
            // A look-up counts whether it goes out as the RPC call or as a mini-CRM contacts
            // request, so tests need not know which one the user's settings lead to.
            n += (r.value("rpcMethod", std::string()) == "getCallerDataFromCRM"
                     || target.startsWith(QStringLiteral("/minicrm/contacts")))
                ? 1
                : 0;
        }
        return n;
    }
    int push(const Json &message)
    {
        const Json answer
            = server.control("POST", QStringLiteral("push"), { { "channel", "/notify/5021" }, { "message", message } });
        return answer.value("delivered", 0);
    }
    // Runs the event loop for a while (answers that must not come).
    void idle(int ms = 300)
    {
        spinUntil([] { return false; }, ms);
    }

    InProcessSimulator server;
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<UserDataProvider> users = std::make_shared<UserDataProvider>(storage);
    std::unique_ptr<InsideInfoRepository> insideInfo;
    std::unique_ptr<UserRepository> userRepository;
    std::unique_ptr<EventsRepository> events;
    TelephonyDataStoreRepository telephonyData;
    FakeLifecycle lifecycle;
    FakeInternet internet;
    // Passed to subscribe() as the receiver of the subscription that fills `states`.
    QObject context;
    std::unique_ptr<InsideInfoCRMBloc> bloc;
    QList<InsideInfoCRMState> states;
};

} // namespace telvana::test
