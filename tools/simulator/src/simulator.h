#pragma once

#include "fixture_store.h"
#include "http_server.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

class QWebSocket;
class QWebSocketServer;

namespace telvana::simulator
{

// A JSON-RPC "error" member that a method handler answers with.
class RpcError : public std::runtime_error
{
public:
    RpcError(int code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
    {
    }
    int code() const { return m_code; }

private:
    int m_code;
};

class Simulator;

struct RpcCall {
    const HttpRequest &request;
    const Json &params;
    Simulator &simulator;
};

// The local stand-in for the service: the HTTP endpoints of the local
// configuration profile (JSON-RPC routers and REST routes) on one port, the
// events WebSocket on another, fixture data from data folders, and a control
// interface for tests under /_control.
class Simulator : public QObject
{
    Q_OBJECT
public:
    using RpcHandler = std::function<Json(const RpcCall &call)>;
    using RestHandler = std::function<HttpResponse(const HttpRequest &request, const QRegularExpressionMatch &match)>;

    struct Options {
        int portBase = 18080; // HTTP on it, WebSocket on it + 1; 0: two free ports
        QStringList dataFolders; // loaded in order; later ones override names
        // Where the back end's state is kept between runs (state.json); empty: kept in memory only.
        QString stateFolder;
        bool resetState = false; // start from the data folders, forgetting the kept state
    };

    explicit Simulator(QObject *parent = nullptr);
    ~Simulator() override;

    // Loads the data, registers the built-in methods and listens; false with errorString() on failure.
    bool start(const Options &options);
    quint16 httpPort() const;
    quint16 wsPort() const;
    QString errorString() const { return m_error; }
    // "telvana-simulator http=18080 ws=18081"
    QString portsLine() const;

    // The JSON-RPC endpoints (posted to the path itself) and the REST ones.
    static const QStringList &rpcEndpoints();
    static const QStringList &restEndpoints();

    // Adding a method: one call with the endpoint's path and the method's name.
    void addRpcMethod(const QString &endpoint, const QString &method, RpcHandler handler);
    // The handler registered so far for a method (empty when none), so a later one can wrap it.
    RpcHandler rpcMethod(const QString &endpoint, const QString &method) const
    {
        return m_rpc.value(endpoint).value(method);
    }
    void addRestRoute(const QByteArray &verb, const QString &pathPattern, RestHandler handler);
    // A POST /_control/<what> route of a simulated back-end state (JSON body in, JSON answer out).
    void addControlRoute(const QString &what, std::function<Json(const Json &body)> handler);

    // A part of the simulated back end's state (clients, dialogs, call
    // records, cloud settings): with a state folder, it is saved after every
    // request that changed it and loaded again at the next start.
    void addStatePart(const QString &name, std::function<Json()> save, std::function<void(const Json &)> load);

    FixtureStore &fixtures() { return m_fixtures; }
    const FixtureStore &fixtures() const { return m_fixtures; }

    // What tests see through /_control.
    const QList<Json> &receivedRequests() const { return m_requests; }
    int pushEvent(const QString &channel, const QByteArray &text);
    // Closes the sockets of one channel (every channel when empty); abort: no
    // closing handshake. Returns how many were closed.
    int dropChannels(const QString &channel, bool abort);
    // While refusing, the events port is not listening (connections are refused).
    bool setRefusingEvents(bool refuse);
    QStringList openChannels() const;
    // Called with every event pushed through /_control/push, delivered or not,
    // so simulated back-end state can follow the events a test sends.
    void addPushObserver(std::function<void(const QString &channel, const Json &message)> observer);

    // Answers one request as the server would (used by the HTTP server; handy in tests).
    HttpResponse handle(const HttpRequest &request);

private:
    struct Script {
        int id = 0;
        QByteArray verb;
        QString path;
        QString rpcMethod;
        int times = -1;
        Json answer;
    };
    struct RestRoute {
        QByteArray verb;
        QRegularExpression pattern;
        RestHandler handler;
    };

    struct StatePart {
        QString name;
        std::function<Json()> save;
        std::function<void(const Json &)> load;
    };

    HttpResponse answer(const HttpRequest &request);
    QString stateFile() const;
    bool loadState(bool reset);
    void saveState();
    HttpResponse handleControl(const HttpRequest &request);
    HttpResponse handleRpc(const HttpRequest &request, const Json &envelope);
    HttpResponse scriptedAnswer(const Script &script, const HttpRequest &request, const Json *envelope);
    const Script *takeScript(const HttpRequest &request, const Json *envelope);
    void record(const HttpRequest &request, const Json *envelope);
    void onNewWebSocket();

    FixtureStore m_fixtures;
    std::unique_ptr<HttpServer> m_http;
    QWebSocketServer *m_ws = nullptr;
    QHash<QString, QHash<QString, RpcHandler>> m_rpc; // endpoint -> method -> handler
    QList<RestRoute> m_rest;
    QList<Script> m_scripts; // the latest first
    Script m_taken;
    int m_nextScriptId = 1;
    QList<Json> m_requests;
    QList<QPair<QString, QPointer<QWebSocket>>> m_sockets;
    QList<std::function<void(const QString &, const Json &)>> m_pushObservers;
    QHash<QString, std::function<Json(const Json &)>> m_controlRoutes;
    quint16 m_wsListenPort = 0;
    QList<StatePart> m_stateParts;
    QString m_stateFolder;
    QByteArray m_savedState;
    QString m_error;
};

// The built-in methods of the demo project.
void registerDemoMethods(Simulator &simulator);
// The media storage: downloads, upload addresses and uploads.
void registerStorageMethods(Simulator &simulator);
// The messenger, mini-CRM, caller-insight, call-list and power-dialer methods.
void registerServiceMethods(Simulator &simulator);
// The mini-CRM's contacts: list, search, one, create, change, delete.
void registerMiniCrmMethods(Simulator &simulator);
// The staff directory with presence that follows pushed "staffPresence" events.
void registerStaffMethods(Simulator &simulator);
// The dialog queue and the open dialogs as state: take, close, hand over, arrivals.
void registerMessengerQueue(Simulator &simulator);
// Caller data from the external CRM for the demo numbers.
void registerCrmCallerMethods(Simulator &simulator);
// The visitors on the demo site, coming and going from request to request.
void registerClientsOnSiteMethods(Simulator &simulator);
// The employee's call list and the missed calls, with the calls reported since.
void registerCallHistoryMethods(Simulator &simulator);
// The messenger dialogs' histories: pages, media, sends echoed, per-file upload addresses.
void registerMessengerHistory(Simulator &simulator);
// The project's SMS senders and SMS dialogs as state: start, send (echoed), incoming SMS.
void registerSmsMethods(Simulator &simulator);

} // namespace telvana::simulator
