#pragma once

// A simulator running inside the test process on two free loopback ports,
// with a private script and request log. Link telvana_simulator.

#include "simulator.h"

#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace telvana::test
{

class InProcessSimulator
{
public:
    InProcessSimulator()
    {
        simulator::Simulator::Options options;
        options.portBase = 0;
        options.dataFolders << QStringLiteral(TELVANA_SIMULATOR_DATA_DIR);
        started = sim.start(options);
        EXPECT_TRUE(started) << sim.errorString().toStdString();
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(sim.httpPort()).arg(path));
    }

    // A control call, as a test would make it over HTTP.
    simulator::Json control(
        const QByteArray &verb, const QString &route, const simulator::Json &body = simulator::Json::object())
    {
        simulator::HttpRequest request;
        request.method = verb;
        request.path = QStringLiteral("/_control/") + route;
        request.body = QByteArray::fromStdString(body.dump());
        const auto response = sim.handle(request);
        return simulator::Json::parse(response.body.toStdString());
    }

    void script(const simulator::Json &body) { control("POST", QStringLiteral("script"), body); }

    const simulator::Json &lastRequest() const { return sim.receivedRequests().back(); }

    simulator::Simulator sim;
    bool started = false;
};

} // namespace telvana::test
