// The presence the auto-dialer hears, checked on the wire: the repository as
// the registry wires it, against the simulator.
#include "data_providers/vyd_api_data_provider.h"
#include "repositories/user_repository.h"
#include "support/await.h"
#include "support/memory_storage.h"
#include "tools/simulator/in_process_simulator.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// The repository speaks of being online while the request carries the opposite, vydOffline, so the
// value must be inverted exactly once on the way. Checking the body that was really sent catches a
// missing or doubled inversion.
TEST(UserPresenceOnTheWire, AnOnlineEmployeeIsNotReportedOffline)
{
    test::InProcessSimulator simulator;
    auto users = std::make_shared<UserDataProvider>(std::make_shared<test::MemoryStorage>());
    auto vyd = std::make_shared<VYDAPIDataProvider>(nullptr, ApiEndpoints::withOrigin(simulator.url(QString())));
    // Only presence is sent here, so the function for custom statuses can answer with an empty
    // list.
    UserRepository repository(users, UserRepository::sendingThrough(vyd),
        [](qint64) -> QCoro::Task<QList<CustomStatus>> { co_return QList<CustomStatus> {}; });

    const std::pair<AppStatus, bool> cases[] = { { OnlineStatus(), false }, { Dnd1hStatus(), true } };
    for (const auto &[status, offlineOnTheWire] : cases) {
        Account account;
        account.id = 4021;
        // Replaces the user in each round; the repository reads the stored status when it sends.
        users->setUser(User::fromAccount(account, status, "anna", "pw", "s", "anna_1001", std::nullopt, std::nullopt,
            std::nullopt, LoginType::credentials));
        ASSERT_TRUE(test::waitOrThrow(repository.sendVydSipStatus(std::nullopt)));
        const auto &request = simulator.lastRequest();
        ASSERT_EQ(request.value("rpcMethod", std::string()), "catchVydSipStatus");
        // The simulator keeps the body as text, so it is parsed before its parameters can be
        // compared.
        const auto body = simulator::Json::parse(request["body"].get<std::string>());
        EXPECT_EQ(body["params"]["vydOffline"], offlineOnTheWire);
        EXPECT_EQ(body["params"]["sip"], "anna_1001");
    }
}

} // namespace
