#pragma once

// A simulator in the test process serving the golden answers of
// tests/fixtures/service, and the pieces the provider tests share.

#include "api/api_client.h"
#include "data_providers/api_endpoints.h"
#include "models/user.h"
#include "simulator.h"
#include "support/await.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace telvana::test
{

class ServiceSimulator
{
public:
    ServiceSimulator()
    {
        simulator::Simulator::Options options;
        options.portBase = 0;
        options.dataFolders << QStringLiteral(TELVANA_SIMULATOR_DATA_DIR)
                            << QStringLiteral(TELVANA_TEST_FIXTURES_DIR "/service");
        const bool started = sim.start(options);
        EXPECT_TRUE(started) << sim.errorString().toStdString();
    }

    ApiEndpoints endpoints() const
    {
        return ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(sim.httpPort())));
    }

    // A client that never waits for a back-off.
    static std::unique_ptr<ApiClient> client()
    {
        ApiClientOptions options;
        options.wait = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        options.random = [](int) { return 0; };
        return std::make_unique<ApiClient>(options);
    }

    void script(const Json &body)
    {
        simulator::HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/_control/script");
        request.body = QByteArray::fromStdString(body.dump());
        sim.handle(request);
    }

    const QList<Json> &requests() const { return sim.receivedRequests(); }
    const Json &last() const { return sim.receivedRequests().back(); }
    qsizetype count() const { return sim.receivedRequests().size(); }
    // The params object of the last JSON-RPC request.
    Json lastParams() const { return Json::parse(last()["body"].get<std::string>())["params"]; }
    std::string lastHeader(const char *name) const
    {
        const Json &headers = last()["headers"];
        return headers.contains(name) ? headers[name].get<std::string>() : std::string();
    }

    static Json golden(const char *name)
    {
        QFile file(QStringLiteral(TELVANA_TEST_FIXTURES_DIR "/service/%1.json").arg(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return Json::parse(file.readAll().toStdString());
    }

    simulator::Simulator sim;
};

// The signed-in user of the tests: project 5021 with a messenger id and tokens.
inline User testUser()
{
    User user;
    user.id = 5021;
    user.kongAuthKey = QStringLiteral("kong-secret");
    user.vrokId = QStringLiteral("vr-009001");
    user.extensionNumber = QStringLiteral("214");
    user.staffId = 1209;
    user.userId = 77;
    user.qorSip = QStringLiteral("sip301_orv");
    user.apiToken = QStringLiteral("api-token-1");
    user.miniCrmAccess = MiniCrmAccess { QStringLiteral("bearer-1"), QStringLiteral("2099-01-01 00:00:00") };
    return user;
}

// The failure kind that a task ends with ("" when it succeeds).
template <typename T> std::string failureKind(QCoro::Task<T> task)
{
    try {
        waitOrThrow(std::move(task));
    } catch (const ApiException &e) {
        return e.kindName();
    } catch (const std::exception &e) {
        return std::string("plain:") + e.what();
    }
    return {};
}

} // namespace telvana::test
