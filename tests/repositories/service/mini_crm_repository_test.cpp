// Token freshness of the mini-CRM repositories, with a clock moved by hand.
#include "repositories/mini_crm_repository.h"
#include "repositories/service/repository_support.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

struct Fixture {
    ServiceSimulator server;
    UserStore store;
    ManualClock clock;
    std::shared_ptr<MiniCrmAPIDataProvider> miniCrm
        = std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), server.endpoints(), clock.local());
    MiniCrmRepository repository { store.access(), miniCrm, clock.local() };
};

} // namespace

TEST(MiniCrmRepository, RenewsTheTokenOnceLessThanAWholeMinuteIsLeft)
{
    struct Case {
        std::optional<int> secondsLeft; // none: no token stored
        bool renewed;
    };
    const Case cases[] = { { 61, false }, { 59, true }, { 3600, false }, { 0, true }, { -30, true }, { -3600, true },
        { std::nullopt, true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.secondsLeft.value_or(-1));
        Fixture f;
        User user = testUser();
        if (c.secondsLeft)
            user.miniCrmAccess = MiniCrmAccess { QStringLiteral("old"),
                f.clock.now.addSecs(*c.secondsLeft).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) };
        else
            user.miniCrmAccess.reset();
        f.store.user = user;

        waitOrThrow(f.repository.getClientsList(QStringLiteral("Ann")));
        EXPECT_EQ(countOf(f.server, "/minicrm/login"), c.renewed ? 1 : 0);
        EXPECT_EQ(f.server.last()["path"], "/minicrm/contacts");
        if (c.renewed) {
            EXPECT_EQ(f.server.lastHeader("authorization"), "Bearer minicrm-demo-token-77");
            EXPECT_EQ(f.store.user->miniCrmAccess,
                (MiniCrmAccess { QStringLiteral("minicrm-demo-token-77"), QStringLiteral("2026-12-17 11:00:00") }));
        } else {
            EXPECT_EQ(f.server.lastHeader("authorization"), "Bearer old");
            EXPECT_EQ(f.store.writes, 0);
        }
    }
}

TEST(MiniCrmRepository, MissingUserTokenOrExpiryFailsBeforeTheRequest)
{
    {
        Fixture f;
        EXPECT_THROW(waitOrThrow(f.repository.getClientById(QStringLiteral("3342"))), NullValueError);
        EXPECT_EQ(f.server.count(), 0);
    }
    {
        Fixture f;
        User user = testUser();
        user.miniCrmAccess.reset();
        user.apiToken.reset();
        f.store.user = user;
        EXPECT_THROW(waitOrThrow(f.repository.getClientsList(QString())), NullValueError);
        EXPECT_EQ(f.server.count(), 0);
    }
    {
        Fixture f;
        User user = testUser();
        user.miniCrmAccess = MiniCrmAccess { QStringLiteral("t"), QStringLiteral("tomorrow") };
        f.store.user = user;
        EXPECT_ANY_THROW(waitOrThrow(f.repository.getClientsList(QString())));
        EXPECT_EQ(f.server.count(), 0);
    }
    {
        // A refused token request fails the operation that needed it.
        Fixture f;
        User user = testUser();
        user.miniCrmAccess.reset();
        f.store.user = user;
        f.server.script(
            { { "path", "/minicrm/login" }, { "status", 401 }, { "body", { { "message", "Invalid api token" } } } });
        EXPECT_EQ(failureKind(f.repository.saveClient({}, std::nullopt, QStringLiteral("Ann"))), "UnauthorizedRequest");
        EXPECT_EQ(countOf(f.server, "/minicrm/contacts"), 0);
    }
}

TEST(MiniCrmRepository, ClientOperationsUseTheFreshUser)
{
    Fixture f;
    f.store.user = testUser();
    const Client saved = waitOrThrow(f.repository.saveClient({}, QStringLiteral("3342"), QStringLiteral("Maria")));
    EXPECT_EQ(saved.fullName, QStringLiteral("Maria"));
    EXPECT_EQ(f.server.last()["target"], "/minicrm/contacts/3342");
    EXPECT_EQ(f.server.lastHeader("x-project-id"), "5021");
    EXPECT_EQ(waitOrThrow(f.repository.getClientById(QStringLiteral("3342"))).id, 3342);
    EXPECT_EQ(waitOrThrow(f.repository.getClientsList(QString())).clients.size(), 50);
    EXPECT_EQ(f.server.last()["target"], "/minicrm/contacts?itemsPerPage=50&page=1");
}
