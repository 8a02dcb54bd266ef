#pragma once

// What the end-to-end tests share beyond the session: the simulator reached
// over its control routes (tools/simulator/README.md), waits on texts, and
// the desktop around the application (support/e2e_desktop.h: the notification
// service, the launcher badge's listeners, key presses on the X server).

#include "support/e2e_desktop.h"
#include "support/e2e_session.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace telvana::test
{

class SimulatorControl
{
public:
    using Json = nlohmann::ordered_json;

    // POST /_control/<route> with a JSON body; the answer, or nothing when
    // the simulator did not answer in time or answered no JSON.
    std::optional<Json> post(const QString &route, const Json &body = Json::object(), int ms = 5000)
    {
        return call(
            QStringLiteral("POST"), QStringLiteral("/_control/") + route, QByteArray::fromStdString(body.dump()), ms);
    }

    // GET of a control path such as "/_control/requests?path=/vrok".
    std::optional<Json> get(const QString &pathAndQuery, int ms = 5000)
    {
        return call(QStringLiteral("GET"), pathAndQuery, {}, ms);
    }

    // The JSON-RPC requests of one method the simulator received, oldest first.
    Json rpcRequests(const QString &endpoint, const QString &method)
    {
        const auto answer = get(QStringLiteral("/_control/requests?path=%1&method=%2").arg(endpoint, method));
        Json out = Json::array();
        if (!answer || !answer->contains("requests"))
            return out;
        for (const Json &request : (*answer)["requests"]) {
            const Json body = Json::parse(request.value("body", std::string()), nullptr, false);
            if (body.is_object())
                out.push_back(body);
        }
        return out;
    }

private:
    std::optional<Json> call(const QString &verb, const QString &pathAndQuery, const QByteArray &body, int ms)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(kHttpPort).arg(pathAndQuery)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setTransferTimeout(ms);
        QPointer<QNetworkReply> reply
            = verb == QLatin1String("GET") ? m_network.get(request) : m_network.post(request, body);
        waitUntil([&reply] { return !reply || reply->isFinished(); }, ms + 1000);
        if (!reply)
            return std::nullopt;
        std::optional<Json> out;
        if (reply->isFinished() && reply->error() == QNetworkReply::NoError) {
            Json parsed = Json::parse(reply->readAll().toStdString(), nullptr, false);
            if (!parsed.is_discarded())
                out = std::move(parsed);
        }
        reply->abort();
        reply->deleteLater();
        return out;
    }

    // The local profile's simulator port, as the session starts it.
    static constexpr int kHttpPort = 18080;
    QNetworkAccessManager m_network;
};

// Asks for the selector's text until it contains one of `needles`; the last
// text seen (empty when the widget never answered).
inline QString waitTextContaining(E2eApp &app, const QString &selector, const QStringList &needles, int ms = 15000)
{
    QString last;
    waitUntil(
        [&] {
            if (const auto text = app.text(selector, 2000))
                last = *text;
            for (const QString &needle : needles)
                if (last.contains(needle))
                    return true;
            waitUntil([] { return false; }, 200);
            return false;
        },
        ms);
    return last;
}

inline QString waitTextContaining(E2eApp &app, const QString &selector, const QString &needle, int ms = 15000)
{
    return waitTextContaining(app, selector, QStringList { needle }, ms);
}

// Polls `probe` every 200 ms until it holds or `ms` have passed.
inline bool eventually(const std::function<bool()> &probe, int ms = 15000)
{
    return waitUntil(
        [&] {
            if (probe())
                return true;
            waitUntil([] { return false; }, 200);
            return false;
        },
        ms);
}

// Waits until the app bar's avatar shows the SIP line up and registered.
inline bool waitForRegisteredLine(E2eApp &app, int ms = 30000)
{
    return waitUntil(
        [&app] {
            const int from = int(app.lines().size());
            app.send(QStringLiteral("line"));
            const auto line = app.expect(QStringLiteral("line "), 2000, from);
            if (line && *line == QStringLiteral("up registered"))
                return true;
            waitUntil([] { return false; }, 200);
            return false;
        },
        ms);
}

// The window as the driver reports it: "visible normal", "visible minimized", ...
inline QString windowState(E2eApp &app)
{
    const int from = int(app.lines().size());
    app.send(QStringLiteral("window"));
    return app.expect(QStringLiteral("window "), 5000, from).value_or(QString());
}

// A suite of end-to-end cases over one session (Xvfb, PulseAudio, the
// simulator, Kamailio and the far ends of Suite::sessionOptions()). Each case
// starts its own application, signed in, on the dial pad, with the SIP line
// registered, and quits it at the end.
template <class Suite> class SignedInEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { session = new E2eSession(Suite::sessionOptions()); }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(session->ready()) << session->failure().toStdString();
        beforeApp();
        if (HasFatalFailure())
            return;
        app = session->startApp();
        ASSERT_TRUE(app->signIn()) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("DialerView"))) << app->transcript();
        ASSERT_TRUE(waitForRegisteredLine(*app)) << app->transcript();
    }

    // What the suite needs before each case's application starts (a desktop
    // service of the test's own, say).
    virtual void beforeApp() { }

    void TearDown() override
    {
        if (app && app->running()) {
            app->send(QStringLiteral("quit"));
            EXPECT_TRUE(app->waitExit(15000)) << "the application did not end";
        }
        app.reset();
    }

    static inline E2eSession *session = nullptr;
    std::unique_ptr<E2eApp> app;
};

} // namespace telvana::test
