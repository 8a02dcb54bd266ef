/*
 * Serves the simulated service over HTTP and pushes events over WebSocket. A request enters at
 * handle(), which has answer() pick the reply and then saves the state. Control requests go to
 * handleControl(); the others are logged and then tried against scripted answers, registered
 * methods or routes, and last the loaded data files. The control routes read and change what the
 * rest works with: the scripts, the request log and the open sockets. start() has to load the
 * data, register the methods and restore the state, in that order, before the ports open.
 */
#include "simulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace telvana::simulator
{

namespace
{

using Header = std::pair<QByteArray, QByteArray>;

// Bytes that are not UTF-8 become the replacement character instead of making dump() throw.
// record() stores request bodies as they came, so listing the log may meet such bytes.
QByteArray dump(const Json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
}

HttpResponse jsonAnswer(int status, const Json &value)
{
    return HttpResponse::json(status, dump(value));
}

// Wraps a value as a JSON-RPC 2.0 answer, with "result" or "error" as the member. The id is copied
// from the request with its JSON type kept; it is null when there is no envelope, when the
// envelope is no object or when it has no id. A call without an id is therefore still answered.
Json envelopeAnswer(const Json *envelope, const char *member, const Json &value)
{
    Json out = Json::object();
    out["jsonrpc"] = "2.0";
    out[member] = value;
    out["id"] = envelope && envelope->is_object() && envelope->contains("id") ? (*envelope)["id"] : Json(nullptr);
    return out;
}

Json rpcErrorObject(int code, const QString &message)
{
    Json error = Json::object();
    error["code"] = code;
    error["message"] = message.toStdString();
    return error;
}

// Lets callers leave out the leading slash: "notify/7" becomes "/notify/7", the form in which
// socket paths are kept. An empty name would become "/", so dropChannels() tests for it first.
QString normalisedChannel(QString channel)
{
    if (!channel.startsWith(QLatin1Char('/')))
        channel.prepend(QLatin1Char('/'));
    return channel;
}

} // namespace

Simulator::Simulator(QObject *parent)
    : QObject(parent)
{
}

Simulator::~Simulator()
{
    for (const auto &[path, socket] : m_sockets) {
        if (socket)
            socket->abort();
    }
}

// answer() compares the whole request path with these, so "/v3" is an RPC endpoint and "/v3/x" is
// not. A method registered under a path that is not listed here is never reached.
const QStringList &Simulator::rpcEndpoints()
{
    static const QStringList endpoints = {
        QStringLiteral("/qor"),
        QStringLiteral("/v3"),
        QStringLiteral("/reports"),
        QStringLiteral("/analytics"),
        QStringLiteral("/integration"),
        QStringLiteral("/vrok"),
    };
    return endpoints;
}

// answer() does not consult this list; a REST request is matched by the patterns given to
// addRestRoute().
const QStringList &Simulator::restEndpoints()
{
    static const QStringList endpoints = {
        QStringLiteral("/api"),
        QStringLiteral("/minicrm"),
        QStringLiteral("/power-dialer"),
        QStringLiteral("/storage"),
        QStringLiteral("/media"),
        QStringLiteral("/web"),
        QStringLiteral("/oauth"),
    };
    return endpoints;
}

// Returns false at the first failure with the reason in m_error, and undoes nothing: when the
// WebSocket port is taken, the HTTP server is already listening.
bool Simulator::start(const Options &options)
{
    // The data comes first because registering can read it, as registerPowerDialerCampaign() does
    // for its rows.
    for (const QString &folder : options.dataFolders) {
        const QStringList failed = m_fixtures.loadFolder(folder);
        if (!failed.isEmpty()) {
            m_error = QStringLiteral("unreadable data files: ") + failed.join(QStringLiteral(", "));
            return false;
        }
    }
    // This has to come before loadState(), which hands saved values only to the state parts that
    // are registered by then.
    registerDemoMethods(*this);
    m_stateFolder = options.stateFolder;
    if (!loadState(options.resetState))
        return false;

    // The upper limit leaves room for the WebSocket port, one above the HTTP port: 65534 gives
    // 65535, the highest port there is.
    if (options.portBase < 0 || options.portBase > 65534) {
        m_error = QStringLiteral("port base out of range");
        return false;
    }
    m_http = std::make_unique<HttpServer>([this](const HttpRequest &request) { return handle(request); });
    if (!m_http->listen(static_cast<quint16>(options.portBase))) {
        m_error = QStringLiteral("HTTP port: ") + m_http->errorString();
        return false;
    }
    m_ws = new QWebSocketServer(QStringLiteral("telvana-simulator"), QWebSocketServer::NonSecureMode, this);
    // With base 4000 the events port is 4001. With base 0 the system picks each port on its own,
    // so the two need not be neighbours; portsLine() tells which they are.
    const quint16 wsPort = options.portBase == 0 ? 0 : static_cast<quint16>(options.portBase + 1);
    if (!m_ws->listen(QHostAddress::LocalHost, wsPort)) {
        m_error = QStringLiteral("WebSocket port: ") + m_ws->errorString();
        return false;
    }
    // Remembered because serverPort() gives 0 once the server stops listening, and
    // setRefusingEvents() has to open the same port again.
    m_wsListenPort = m_ws->serverPort();
    connect(m_ws, &QWebSocketServer::newConnection, this, &Simulator::onNewWebSocket);
    return true;
}

quint16 Simulator::httpPort() const
{
    return m_http ? m_http->port() : 0;
}

// Keeps returning the events port while connections are refused; it is 0 only before the server
// has listened.
quint16 Simulator::wsPort() const
{
    return m_ws ? m_wsListenPort : 0;
}

// Closes the sockets of one channel, or of all channels when the name is empty, and returns how
// many were chosen.
int Simulator::dropChannels(const QString &channel, bool abort)
{
    const QString path = channel.isEmpty() ? QString() : normalisedChannel(channel);
    // The sockets are gathered first, since closing one can run the disconnected handler at once,
    // and that removes entries from m_sockets. The QPointer turns null if a gathered socket is
    // deleted before its turn.
    QList<QPointer<QWebSocket>> closing;
    for (const auto &[socketPath, socket] : m_sockets) {
        if (socket && (path.isEmpty() || socketPath == path))
            closing << socket;
    }
    for (const auto &socket : closing) {
        if (!socket)
            continue;
        // abort() cuts the connection without a closing handshake, as a network failure would;
        // close() sends code 1001 (going away), so the client sees an orderly end.
        if (abort)
            socket->abort();
        else
            socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("dropped"));
    }
    return static_cast<int>(closing.size());
}

// Only stops or resumes listening. Channels that are already open stay open; use dropChannels() to
// end them. Asking for the state it is already in succeeds, and it returns false before start() or
// when the port cannot be opened again.
bool Simulator::setRefusingEvents(bool refuse)
{
    if (!m_ws)
        return false;
    if (refuse) {
        if (m_ws->isListening())
            m_ws->close();
        return true;
    }
    if (m_ws->isListening())
        return true;
    return m_ws->listen(QHostAddress::LocalHost, m_wsListenPort);
}

QString Simulator::portsLine() const
{
    return QStringLiteral("telvana-simulator http=%1 ws=%2").arg(httpPort()).arg(wsPort());
}

// A second handler for the same endpoint and method replaces the first.
void Simulator::addRpcMethod(const QString &endpoint, const QString &method, RpcHandler handler)
{
    m_rpc[endpoint].insert(method, std::move(handler));
}

// The pattern is anchored, so it must match the whole path: "/minicrm/login" does not match
// "/minicrm/login/x". Routes are tried in the order they were added and the first match answers,
// so a narrow pattern must be added before a wider one.
void Simulator::addRestRoute(const QByteArray &verb, const QString &pathPattern, RestHandler handler)
{
    m_rest.append({ verb, QRegularExpression(QRegularExpression::anchoredPattern(pathPattern)), std::move(handler) });
}

// Takes every waiting connection, since one signal need not mean just one. Sockets with a known
// channel path go into m_sockets, where pushEvent() and dropChannels() find them.
void Simulator::onNewWebSocket()
{
    while (QWebSocket *socket = m_ws->nextPendingConnection()) {
        const QString path = socket->requestUrl().path();
        // One non-empty name must follow the channel kind: "/notify/7" is accepted, "/notify/" and
        // "/chat/7/x" are closed as a policy violation.
        static const QRegularExpression channelPath(QStringLiteral("^/(notify|chat)/[^/]+$"));
        if (!channelPath.match(path).hasMatch()) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown channel"));
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        m_sockets.append({ path, QPointer<QWebSocket>(socket) });
        // Also sweeps out entries whose socket is already gone. The socket is deleted later, not
        // here, because it is still emitting the signal that runs this handler.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_sockets.removeIf([socket](const auto &entry) { return entry.second == socket || !entry.second; });
            socket->deleteLater();
        });
    }
}

// Sends the text to each socket on the channel and returns how many there were. Observers are told
// first, and also when nobody is connected. For text that is not JSON they get a discarded value,
// so they must check before reading it.
int Simulator::pushEvent(const QString &channel, const QByteArray &text)
{
    const QString path = normalisedChannel(channel);
    const Json message = Json::parse(text.toStdString(), nullptr, false);
    for (const auto &observer : m_pushObservers)
        observer(path, message);
    int delivered = 0;
    for (const auto &[socketPath, socket] : m_sockets) {
        if (socket && socketPath == path) {
            // The text itself is sent, not the parsed message, so a test can push malformed JSON
            // and keep its spacing.
            socket->sendTextMessage(QString::fromUtf8(text));
            ++delivered;
        }
    }
    return delivered;
}

// There is no way to take an observer off again, so what it captures must stay valid for as long
// as events are pushed.
void Simulator::addPushObserver(std::function<void(const QString &, const Json &)> observer)
{
    m_pushObservers.append(std::move(observer));
}

// Lists one path per open socket: two clients on the same channel make it appear twice.
QStringList Simulator::openChannels() const
{
    QStringList out;
    for (const auto &[path, socket] : m_sockets) {
        if (socket)
            out << path;
    }
    return out;
}

// Adds a request to the log that GET /_control/requests returns. The envelope may be null, for
// REST calls and unreadable RPC bodies.
void Simulator::record(const HttpRequest &request, const Json *envelope)
{
    Json entry = Json::object();
    // Counted from the size of the log, so it starts at 1 again after the log is cleared.
    entry["seq"] = m_requests.size() + 1;
    entry["method"] = request.method.toStdString();
    entry["path"] = request.path.toStdString();
    entry["query"] = request.query.toString(QUrl::FullyDecoded).toStdString();
    entry["target"] = request.target.toStdString();
    Json headers = Json::object();
    // Names are put in lower case so that tests can look them up without regard to case; if a
    // header comes twice, the last value stays.
    for (const auto &[name, value] : request.headers)
        headers[name.toLower().toStdString()] = value.toStdString();
    entry["headers"] = headers;
    entry["body"] = request.body.toStdString();
    if (envelope && envelope->is_object() && envelope->contains("method") && (*envelope)["method"].is_string())
        entry["rpcMethod"] = (*envelope)["method"];
    m_requests.append(entry);
}

// Finds the first script whose verb, path and RPC method fit the request, or returns null. An
// empty criterion fits anything. The pointer leads to m_taken, which the next match overwrites, so
// use it before taking another script.
const Simulator::Script *Simulator::takeScript(const HttpRequest &request, const Json *envelope)
{
    QString rpcMethod;
    if (envelope && envelope->is_object() && envelope->contains("method") && (*envelope)["method"].is_string())
        rpcMethod = QString::fromStdString((*envelope)["method"].get<std::string>());
    for (qsizetype i = 0; i < m_scripts.size(); ++i) {
        Script &script = m_scripts[i];
        if (!script.verb.isEmpty() && script.verb.compare(request.method, Qt::CaseInsensitive) != 0)
            continue;
        if (!script.path.isEmpty() && script.path != request.path)
            continue;
        // A REST request has no RPC method, so a script that names one never fits it.
        if (!script.rpcMethod.isEmpty() && script.rpcMethod != rpcMethod)
            continue;
        // Copied before the list changes: script refers to an element that removeAt() may destroy.
        m_taken = script;
        // With times 2 the first match lowers it to 1 and the second to 0, which removes the
        // script. A negative value is not counted down, so such a script stays until a reset.
        if (script.times > 0 && --script.times == 0)
            m_scripts.removeAt(i);
        return &m_taken;
    }
    return nullptr;
}

// Builds the reply a script asks for. If several kinds are given, the raw form wins, then "error",
// "result" and "fixture". Headers and failure modes are added afterwards to whichever was built.
HttpResponse Simulator::scriptedAnswer(const Script &script, const HttpRequest &request, const Json *envelope)
{
    const Json &a = script.answer;
    HttpResponse response;
    // Any of these three keys makes the answer raw: it is sent without a JSON-RPC envelope, even
    // on an RPC endpoint. {"status": 503} alone thus gives a 503 with no body set here.
    const bool raw = a.contains("status") || a.contains("body") || a.contains("rawBody");
    if (raw) {
        response.status = a.value("status", 200);
        if (a.contains("rawBody")) {
            response.body = QByteArray::fromStdString(a["rawBody"].get<std::string>());
            response.headers.append(
                Header("Content-Type", QByteArray::fromStdString(a.value("contentType", std::string("text/plain")))));
        } else if (a.contains("body")) {
            response.body = dump(a["body"]);
            response.headers.append(Header("Content-Type", "application/json; charset=utf-8"));
        } else if (a.contains("fixture")) {
            response.body = dump(m_fixtures.at(QString::fromStdString(a["fixture"].get<std::string>())));
            response.headers.append(Header("Content-Type", "application/json; charset=utf-8"));
        }
    } else if (a.contains("error")) {
        response = jsonAnswer(200, envelopeAnswer(envelope, "error", a["error"]));
    } else if (a.contains("result")) {
        response = jsonAnswer(200, envelopeAnswer(envelope, "result", a["result"]));
    } else if (a.contains("fixture")) {
        const Json &value = m_fixtures.at(QString::fromStdString(a["fixture"].get<std::string>()));
        // On an RPC endpoint the fixture becomes the "result"; for a REST request it is the whole
        // body.
        response = envelope ? jsonAnswer(200, envelopeAnswer(envelope, "result", value)) : jsonAnswer(200, value);
    } else if (envelope) {
        // Only a delay or a failure mode scripted: the method answers as usual, later.
        response = handleRpc(request, *envelope);
    }
    // Added to the headers set above, not put in their place. A value that is no string is written
    // as JSON, so 5 becomes "5".
    if (a.contains("headers") && a["headers"].is_object()) {
        for (auto it = a["headers"].begin(); it != a["headers"].end(); ++it)
            response.headers.append(Header(QByteArray::fromStdString(it.key()),
                QByteArray::fromStdString(it.value().is_string() ? it.value().get<std::string>() : it.value().dump())));
    }
    // These three only mark the response; nothing waits here, so the state is saved without the
    // delay.
    response.delayMs = a.value("delayMs", 0);
    response.closeMidAnswer = a.value("closeMidAnswer", false);
    response.neverAnswer = a.value("neverAnswer", false);
    return response;
}

// The one way in, for the HTTP server and for direct callers such as PbxLogFollower. Saving after
// each answer means that changes made by control requests are kept as well.
HttpResponse Simulator::handle(const HttpRequest &request)
{
    HttpResponse response = answer(request);
    saveState();
    return response;
}

// The name is the part's key in the state file. Parts must be added before loadState() runs, or
// their saved value is not handed to them, and names must differ, since saveState() would let the
// later one overwrite the earlier.
void Simulator::addStatePart(const QString &name, std::function<Json()> save, std::function<void(const Json &)> load)
{
    m_stateParts.append({ name, std::move(save), std::move(load) });
}

QString Simulator::stateFile() const
{
    return m_stateFolder.isEmpty() ? QString() : QDir(m_stateFolder).filePath(QStringLiteral("state.json"));
}

// Returns true also when there is nothing to restore: no state folder, a reset, or a first run
// without a file. A file that exists but cannot be read or parsed stops the start, so the saved
// state is not silently replaced.
bool Simulator::loadState(bool reset)
{
    if (m_stateFolder.isEmpty())
        return true;
    if (!QDir().mkpath(m_stateFolder)) {
        m_error = QStringLiteral("cannot make the state folder ") + m_stateFolder;
        return false;
    }
    QFile file(stateFile());
    if (reset) {
        if (file.exists() && !file.remove()) {
            m_error = QStringLiteral("cannot remove ") + file.fileName();
            return false;
        }
        return true;
    }
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + file.fileName();
        return false;
    }
    const QByteArray text = file.readAll();
    // Parsing does not throw; an empty or cut-off file gives a discarded value, which the
    // is_object() test below refuses.
    const Json state = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (!state.is_object()) {
        m_error = QStringLiteral("unreadable state (start with --reset): ") + file.fileName();
        return false;
    }
    // A part that the file does not mention keeps its starting value. An entry that no part claims
    // is skipped, and the next save leaves it out.
    for (const StatePart &part : std::as_const(m_stateParts)) {
        const auto it = state.find(part.name.toStdString());
        if (it != state.end())
            part.load(*it);
    }
    // Lets saveState() see that nothing has changed since loading.
    m_savedState = text;
    return true;
}

void Simulator::saveState()
{
    if (m_stateFolder.isEmpty())
        return;
    Json state = Json::object();
    for (const StatePart &part : std::as_const(m_stateParts))
        state[part.name.toStdString()] = part.save();
    const QByteArray text = dump(state);
    // Runs after every request, so an unchanged state costs no write.
    if (text == m_savedState)
        return;
    // Written whole, then renamed: a simulator stopped midway leaves the last state.
    QFile file(stateFile() + QStringLiteral(".part"));
    // On failure the last state file stays in place and the request is still answered.
    // m_savedState keeps its old text, so the next request tries again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        qWarning("telvana-simulator: cannot write %s", qPrintable(file.fileName()));
        return;
    }
    file.close();
    QFile::remove(stateFile());
    // Updated only after the rename worked; otherwise the next save would take the state for
    // written and skip it.
    if (QFile::rename(file.fileName(), stateFile()))
        m_savedState = text;
}

// Chooses the answer. Control requests are split off first: they do not appear in the request log,
// and a script cannot catch them.
HttpResponse Simulator::answer(const HttpRequest &request)
{
    if (request.path.startsWith(QStringLiteral("/_control/")))
        return handleControl(request);

    const bool rpcEndpoint = rpcEndpoints().contains(request.path);
    Json envelope;
    bool hasEnvelope = false;
    if (rpcEndpoint && request.method == "POST") {
        envelope
            = Json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
        // Tells only whether the body is JSON. A body such as [1] counts as an envelope here and
        // is refused by handleRpc() with -32600, while broken JSON ends in -32700.
        hasEnvelope = !envelope.is_discarded();
    }
    // Logged before an answer is chosen, so scripted, refused and unknown requests show up in the
    // log too.
    record(request, hasEnvelope ? &envelope : nullptr);

    // Scripts come before the checks below, so one can also answer a GET on an RPC endpoint or a
    // body that did not parse.
    if (const Script *script = takeScript(request, hasEnvelope ? &envelope : nullptr))
        return scriptedAnswer(*script, request, hasEnvelope ? &envelope : nullptr);

    if (rpcEndpoint) {
        if (request.method != "POST")
            return jsonAnswer(405, Json { { "message", "JSON-RPC endpoints take POST" } });
        if (!hasEnvelope)
            return jsonAnswer(
                200, envelopeAnswer(nullptr, "error", rpcErrorObject(-32700, QStringLiteral("Parse error"))));
        return handleRpc(request, envelope);
    }

    for (const RestRoute &route : std::as_const(m_rest)) {
        if (route.verb.compare(request.method, Qt::CaseInsensitive) != 0)
            continue;
        const QRegularExpressionMatch match = route.pattern.match(request.path);
        if (match.hasMatch())
            return route.handler(request, match);
    }
    // A REST answer from the data folders: rest/<VERB>/<path>.json.
    const QString restName = QStringLiteral("rest/") + QString::fromLatin1(request.method.toUpper()) + request.path;
    // The path brings its own leading slash: GET /api/x looks for "rest/GET/api/x".
    if (const auto value = m_fixtures.find(restName))
        return jsonAnswer(200, *value);
    return jsonAnswer(404, Json { { "message", "Not found" } });
}

// Answers a call with its registered handler, else from the data files, else with "Method not
// found". All of these come with HTTP status 200, so clients must look for the "error" member.
// scriptedAnswer() uses it too, for scripts that only delay an answer.
HttpResponse Simulator::handleRpc(const HttpRequest &request, const Json &envelope)
{
    if (!envelope.is_object() || !envelope.contains("method") || !envelope["method"].is_string())
        return jsonAnswer(
            200, envelopeAnswer(&envelope, "error", rpcErrorObject(-32600, QStringLiteral("Invalid Request"))));
    const QString method = QString::fromStdString(envelope["method"].get<std::string>());
    // Missing params become an empty object, so a handler's check names the missing key.
    const Json params = envelope.contains("params") ? envelope["params"] : Json::object();
    const auto endpoint = m_rpc.constFind(request.path);
    if (endpoint != m_rpc.constEnd()) {
        const auto handler = endpoint->constFind(method);
        if (handler != endpoint->constEnd()) {
            // An RpcError keeps its own code. Anything else a handler throws, such as a JSON type
            // error from reading a parameter, is reported as -32602 and does not reach the server.
            try {
                return jsonAnswer(
                    200, envelopeAnswer(&envelope, "result", (*handler)(RpcCall { request, params, *this })));
            } catch (const RpcError &e) {
                return jsonAnswer(
                    200, envelopeAnswer(&envelope, "error", rpcErrorObject(e.code(), QString::fromUtf8(e.what()))));
            } catch (const std::exception &e) {
                return jsonAnswer(
                    200, envelopeAnswer(&envelope, "error", rpcErrorObject(-32602, QString::fromUtf8(e.what()))));
            }
        }
    }
    // A method answered from the data folders: rpc/<endpoint>/<method>.json holds its result.
    if (const auto result = m_fixtures.find(QStringLiteral("rpc") + request.path + QLatin1Char('/') + method))
        return jsonAnswer(200, envelopeAnswer(&envelope, "result", *result));
    return jsonAnswer(
        200, envelopeAnswer(&envelope, "error", rpcErrorObject(-32601, QStringLiteral("Method not found"))));
}

// Works the test controls under /_control/. Each built-in route wants both its name and its verb,
// so a known name with the wrong verb ends in the 404 unless an added route takes it.
HttpResponse Simulator::handleControl(const HttpRequest &request)
{
    const QString what = request.path.mid(QStringLiteral("/_control/").size());
    // No body counts as an empty object, so GET routes and commands without options pass the check
    // below.
    Json body = request.body.isEmpty()
        ? Json::object()
        : Json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return jsonAnswer(400, Json { { "message", "control bodies are JSON objects" } });

    if (what == QLatin1String("script") && request.method == "POST") {
        Script script;
        script.id = m_nextScriptId++;
        script.verb = QByteArray::fromStdString(body.value("verb", std::string()));
        script.path = QString::fromStdString(body.value("path", std::string()));
        script.rpcMethod = QString::fromStdString(body.value("method", std::string()));
        script.times = body.value("times", -1);
        // The whole body is kept: the keys for matching and those that scriptedAnswer() reads,
        // such as "result" or "delayMs", sit side by side in one object.
        script.answer = body;
        // Zero is refused because takeScript() counts down only values above 0 and would keep such
        // a script for good.
        if (script.times == 0)
            return jsonAnswer(400, Json { { "message", "times must not be 0" } });
        // Put in front, so a newer script wins over an older one that fits the same request.
        m_scripts.prepend(script);
        return jsonAnswer(200, Json { { "id", script.id } });
    }
    // Clears the scripts and the log only. Saved state and open channels stay, and script ids go
    // on counting.
    if (what == QLatin1String("reset") && request.method == "POST") {
        m_scripts.clear();
        m_requests.clear();
        return jsonAnswer(200, Json { { "reset", true } });
    }
    if (what == QLatin1String("requests") && request.method == "GET") {
        const QString path = request.query.queryItemValue(QStringLiteral("path"));
        const QString method = request.query.queryItemValue(QStringLiteral("method"));
        Json list = Json::array();
        for (const Json &entry : std::as_const(m_requests)) {
            if (!path.isEmpty() && QString::fromStdString(entry["path"].get<std::string>()) != path)
                continue;
            // Entries without an rpcMethod count as empty, so a method filter leaves out REST
            // requests. With a path filter as well, an entry must pass both.
            if (!method.isEmpty() && QString::fromStdString(entry.value("rpcMethod", std::string())) != method)
                continue;
            list.push_back(entry);
        }
        return jsonAnswer(200, Json { { "requests", list } });
    }
    if (what == QLatin1String("requests") && request.method == "DELETE") {
        m_requests.clear();
        return jsonAnswer(200, Json { { "cleared", true } });
    }
    if (what == QLatin1String("push") && request.method == "POST") {
        const QString channel = QString::fromStdString(body.value("channel", std::string()));
        if (channel.isEmpty())
            return jsonAnswer(400, Json { { "message", "channel missing" } });
        QByteArray text;
        // The first usable form wins: "text" goes out exactly as given, "message" is written anew
        // as compact JSON, and "fixture" must name loaded data. A "text" that is no string is
        // passed over.
        if (body.contains("text") && body["text"].is_string())
            text = QByteArray::fromStdString(body["text"].get<std::string>());
        else if (body.contains("message"))
            text = dump(body["message"]);
        else if (body.contains("fixture") && body["fixture"].is_string()
            && m_fixtures.find(QString::fromStdString(body["fixture"].get<std::string>())))
            text = dump(*m_fixtures.find(QString::fromStdString(body["fixture"].get<std::string>())));
        else
            return jsonAnswer(400, Json { { "message", "message, text or a known fixture missing" } });
        return jsonAnswer(200, Json { { "delivered", pushEvent(channel, text) } });
    }
    if (what == QLatin1String("drop") && request.method == "POST") {
        // Without a channel every open socket is dropped.
        const QString channel = QString::fromStdString(body.value("channel", std::string()));
        return jsonAnswer(200, Json { { "dropped", dropChannels(channel, body.value("abort", false)) } });
    }
    if (what == QLatin1String("refuse") && request.method == "POST") {
        // An empty body means refuse; {"refuse": false} opens the port again.
        const bool refuse = body.value("refuse", true);
        if (!setRefusingEvents(refuse))
            return jsonAnswer(500, Json { { "message", "events port could not listen again" } });
        return jsonAnswer(200, Json { { "refusing", refuse } });
    }
    if (what == QLatin1String("channels") && request.method == "GET") {
        Json list = Json::array();
        for (const QString &path : openChannels())
            list.push_back(path.toStdString());
        return jsonAnswer(200, Json { { "channels", list } });
    }
    if (what == QLatin1String("fixtures") && request.method == "GET") {
        Json list = Json::array();
        for (const QString &name : m_fixtures.names())
            list.push_back(name.toStdString());
        return jsonAnswer(200, Json { { "fixtures", list } });
    }
    if (what == QLatin1String("shutdown") && request.method == "POST") {
        // The short wait lets the event loop send this answer before the application quits.
        QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(0); });
        return jsonAnswer(200, Json { { "shutdown", true } });
    }
    // Added routes answer POST only, with status 200 whatever the handler returns. The call
    // records of PbxLogFollower come this way under the name "callRecord". The built-in routes are
    // tested first, so an added one cannot take over their name and verb.
    if (const auto route = m_controlRoutes.find(what); route != m_controlRoutes.end() && request.method == "POST")
        return jsonAnswer(200, route.value()(body));
    return jsonAnswer(404, Json { { "message", "unknown control route" } });
}

// The name is the path after /_control/, without a leading slash. Adding it again replaces the
// earlier handler.
void Simulator::addControlRoute(const QString &what, std::function<Json(const Json &body)> handler)
{
    m_controlRoutes.insert(what, std::move(handler));
}

} // namespace telvana::simulator
