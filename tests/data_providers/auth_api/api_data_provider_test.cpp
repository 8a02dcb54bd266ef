/*
 * Checks what the API providers share: the line they log, the date strings they send and
 * guarded(), which runs a coroutine and sorts its failures into kinds. Probe gives the tests a way
 * into guarded(), and waitOrThrow() runs the resulting task to its end and rethrows what it failed
 * with.
 */
#include "../../support/await.h"
#include "data_providers/api_data_provider.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace telvana;

namespace
{

// Runs any body through guarded(), so a test can throw what it likes inside it.
struct Probe : APIDataProvider {
    QCoro::Task<int> run(std::function<QCoro::Task<int>()> body)
    {
        return guarded<int>(QStringLiteral("probe"), std::move(body));
    }
};

} // namespace

TEST(APIDataProviderTest, DebugLineJoinsArgumentsAsKeyColonValue)
{
    EXPECT_EQ(
        APIDataProvider::debugLine(QStringLiteral("logout"), { { QStringLiteral("projectId"), QStringLiteral("7") } }),
        QStringLiteral("logout: projectId:7"));
    EXPECT_EQ(APIDataProvider::debugLine(QStringLiteral("login"),
                  { { QStringLiteral("username"), QStringLiteral("a") },
                      { QStringLiteral("platform"), QStringLiteral("windows") } }),
        QStringLiteral("login: username:a platform:windows"));
    EXPECT_EQ(
        APIDataProvider::debugLine(QStringLiteral("requestToGoogleSignIn")), QStringLiteral("requestToGoogleSignIn"));
}

TEST(APIDataProviderTest, DateFromCountsWholeDaysOfSecondsInLocalTime)
{
    // Half past midnight, just after a leap day: one day back is 29 February, seven days back the
    // 23rd.
    const QDateTime now(QDate(2024, 3, 1), QTime(0, 30), QTimeZone::systemTimeZone());
    EXPECT_EQ(APIDataProvider::dateFrom(0, now), QStringLiteral("2024-03-01"));
    EXPECT_EQ(APIDataProvider::dateFrom(1, now), QStringLiteral("2024-02-29"));
    EXPECT_EQ(APIDataProvider::dateFrom(7, now), QStringLiteral("2024-02-23"));
    Probe probe;
    EXPECT_EQ(probe.getDateFrom(0), QDate::currentDate().toString(Qt::ISODate));
}

TEST(APIDataProviderTest, GuardedBlockKeepsKindsAndMapsEverythingElse)
{
    Probe probe;
    EXPECT_EQ(test::waitOrThrow(probe.run([]() -> QCoro::Task<int> { co_return 5; })), 5);
    try {
        // Without a co_return this lambda is no coroutine: it throws while being called, before
        // there is a task to await, so guarded() has to cover the call as well.
        test::waitOrThrow(
            probe.run([]() -> QCoro::Task<int> { throw ErrorResponse(QStringLiteral("wrong password")); }));
        FAIL();
    } catch (const ErrorResponse &error) {
        EXPECT_EQ(error.message(), QStringLiteral("wrong password"));
    }
    try {
        test::waitOrThrow(probe.run([]() -> QCoro::Task<int> { throw std::runtime_error("boom"); }));
        FAIL();
    } catch (const ApiException &error) {
        EXPECT_STREQ(error.kindName(), "UnexpectedError");
    }
    try {
        test::waitOrThrow(probe.run([]() -> QCoro::Task<int> {
            // The result is a number, so get<std::string>() throws a JSON type error, this time
            // from inside a real coroutine.
            const Json body = Json::parse(R"({"result": 3})");
            co_return static_cast<int>(body.at("result").get<std::string>().size());
        }));
        FAIL();
    } catch (const ApiException &error) {
        EXPECT_STREQ(error.kindName(), "UnableToProcess");
    }
}
