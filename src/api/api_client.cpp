/*
 * Sends JSON requests through Qt's network classes as coroutines. The four verbs share request(),
 * which pauses after earlier failures, has send() do the transfer, parses the answer and returns
 * failures inside the response; rpc() builds on post() and throws them instead. The headers and
 * the error count belong to the client, so one request's failure delays the next ones, whatever
 * their verb. A shared flag, cleared by the destructor, tells a request resumed after a wait that
 * its client is gone.
 */
#include "api/api_client.h"

#include "api/http_client_error.h"
#include "api/secret_mask.h"
#include "app/app_debug.h"
#include "app/app_logs.h"
#include "app/app_version.h"
#include "env_values.h"
#include "models/json_read.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>

namespace telvana
{

namespace
{

std::optional<QNetworkProxy> proxyFrom(const QString &value)
{
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const int port = value.mid(colon + 1).toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        return std::nullopt;
    QString host = value.left(colon);
    if (host.contains(QStringLiteral("://")))
        host = host.mid(host.indexOf(QStringLiteral("://")) + 3);
    return QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port));
}

// Sorts Qt's many network errors into the client's few types. send() gets here only after its own
// timeouts and the HTTP status have been ruled out as the cause.
HttpClientError transportError(QNetworkReply::NetworkError error, const QString &text)
{
    using Type = HttpClientError::Type;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpClientError(Type::connectionError, text);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpClientError(Type::connectionTimeout, text);
    case QNetworkReply::SslHandshakeFailedError:
        return HttpClientError(Type::badCertificate, text);
    case QNetworkReply::OperationCanceledError:
        return HttpClientError(Type::cancel, text);
    default:
        return HttpClientError(Type::unknown, text);
    }
}

} // namespace

ApiClient::ApiClient(ApiClientOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
{
    // Hooks left empty get real ones, so request() can call them without checking. The random hook
    // returns a number from 0 up to, but not including, its bound.
    if (!m_options.random)
        m_options.random = [](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); };
    if (!m_options.wait)
        m_options.wait = [](std::chrono::milliseconds delay) { return QCoro::sleepFor(delay); };
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };

    m_headers = {
        { QStringLiteral("user-agent"), m_options.userAgent.value_or(defaultUserAgent()) },
        { QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=UTF-8") },
    };

    // Read once: a later change of the debug level leaves this client as it is.
    const DebugLevel level = m_options.debugLevel.value_or(appDebug().debugLevel());
    // A proxy given in the options wins over the application's setting, and either takes effect
    // only at the admin debug level.
    const std::optional<QString> proxy = m_options.debugProxy ? m_options.debugProxy : appDebug().debugProxy();
    if (level == DebugLevel::admin && proxy && !proxy->isEmpty()) {
        if (const auto networkProxy = proxyFrom(*proxy))
            m_network->setProxy(*networkProxy);
        else
            log.w(this, QStringLiteral("debug proxy ignored: not host:port: ") + *proxy);
    } else {
        // Set explicitly, so that a proxy configured for the application as a whole is not picked
        // up.
        m_network->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }
}

ApiClient::~ApiClient()
{
    // Wake the requests in flight; they see that their client is gone.
    *m_alive = false;
    // Replies are children of their manager. Aborting one makes it finish, which resumes the
    // coroutine awaiting it, so the flag has to be cleared before this.
    const auto replies = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
    delete m_network; // while the members its replies' handlers read still exist
    m_network = nullptr;
}

QString ApiClient::defaultUserAgent()
{
    AppVersion &version = appVersion();
    if (!version.initialized()) {
        // Reading the build facts never waits: this completes here.
        auto started = version.ensureInitialized();
    }
    return version.httpUserAgent();
}

QString ApiClient::verbName(Verb verb)
{
    switch (verb) {
    case Verb::get:
        return QStringLiteral("get");
    case Verb::post:
        return QStringLiteral("post");
    case Verb::put:
        return QStringLiteral("put");
    case Verb::del:
        return QStringLiteral("delete");
    }
    return {};
}

// Wraps a call as JSON-RPC 2.0, turning null params into an empty object. The id can be constant
// because each HTTP request carries one call, and its answer comes back on the same reply.
Json ApiClient::rpcBody(const QString &method, const Json &params)
{
    Json body = Json::object();
    body["id"] = "1";
    body["jsonrpc"] = "2.0";
    body["method"] = method.toStdString();
    body["params"] = params.is_null() ? Json::object() : params;
    return body;
}

// Formats seconds and milliseconds, so 2345 becomes "2.345". A negative span, possible when the
// system clock is set back during a request, counts as 0.
QString ApiClient::requestTime(qint64 elapsedMs)
{
    if (elapsedMs < 0)
        elapsedMs = 0;
    return QString::number((elapsedMs / 1000) % 60) + QLatin1Char('.') + QString::number(elapsedMs % 1000);
}

QString ApiClient::requestLine(const QString &verb, const QUrl &url, const Json *data)
{
    QString line = verb + QStringLiteral(" >> url:") + SecretMask::maskUrl(url);
    if (data)
        line += QStringLiteral(" data:") + SecretMask::jsonText(*data);
    return line;
}

QString ApiClient::responseLine(const QString &verb, const QUrl &url, const Json *data, qint64 elapsedMs)
{
    QString line = verb + QStringLiteral(" << url:") + SecretMask::maskUrl(url) + QStringLiteral(" time:")
        + requestTime(elapsedMs);
    if (data)
        line += QStringLiteral(" data:") + SecretMask::jsonText(*data);
    return line;
}

QString ApiClient::headersLine(const ApiHeaders &headers)
{
    return QStringLiteral("setHeaders: headers:") + SecretMask::headersText(headers);
}

// Merges into the current headers; those not named stay. HTTP header names ignore case, so
// "content-type" replaces the default "Content-Type" entry instead of adding a second one.
void ApiClient::setHeaders(const ApiHeaders &headers)
{
    log.d(this, headersLine(headers));
    for (const auto &[name, value] : headers) {
        auto it = std::find_if(m_headers.begin(), m_headers.end(),
            [&](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (it != m_headers.end())
            it->second = value;
        else
            m_headers.append({ name, value });
    }
}

QCoro::Task<ApiResponse> ApiClient::get(QUrl url)
{
    return request(Verb::get, std::move(url), std::nullopt);
}

QCoro::Task<ApiResponse> ApiClient::post(QUrl url, Json data)
{
    return request(Verb::post, std::move(url), std::move(data));
}

QCoro::Task<ApiResponse> ApiClient::put(QUrl url, Json data)
{
    return request(Verb::put, std::move(url), std::move(data));
}

QCoro::Task<ApiResponse> ApiClient::del(QUrl url)
{
    return request(Verb::del, std::move(url), std::nullopt);
}

// Unlike the plain verbs, it reports failure by throwing: a failed request raises its stored
// exception, and an error member in the answer becomes an ErrorResponse with the server's message.
QCoro::Task<ApiResponse> ApiClient::rpc(QString method, QUrl url, Json params)
{
    ApiResponse response = co_await post(std::move(url), rpcBody(method, params));
    if (!response.isCompleted())
        response.exception()->raise();
    const Json &body = response.data();
    // The lookup can rely on an object here, because checkBody() has already rejected other
    // answers to a post.
    const auto error = body.find("error");
    if (error != body.end() && !error->is_null())
        throw ErrorResponse(json::reqString(*error, "message"));
    co_return response;
}

// Runs one request from delay to parsed answer. Failures inside the try block are caught, logged,
// counted and returned in the response, so callers test isCompleted() instead of catching. The
// parameters are taken by value because the coroutine frame must own them across its waits.
QCoro::Task<ApiResponse> ApiClient::request(Verb verb, QUrl url, std::optional<Json> data)
{
    const QString name = verbName(verb);
    const QString head = requestLine(name, url, data ? &*data : nullptr);
    // The frame holds its own reference to the flag, as the member cannot be read once the client
    // is deleted.
    const std::shared_ptr<bool> alive = m_alive;
    log.d(this, head);
    std::exception_ptr failure;
    try {
        log.d(this, QStringLiteral("_delayOnError"));
        if (m_errorCount > 0) {
            // The delay grows with the failures in a row: after one it is 1 to 2 seconds, after
            // three the bound is 6 and the delay 1 to 6 seconds.
            const int r = m_options.random(2 * m_errorCount);
            co_await m_options.wait(std::chrono::seconds(1 + r));
            if (!*alive)
                throw HttpClientError(HttpClientError::Type::cancel, QStringLiteral("client destroyed"));
        }
        const qint64 start = m_options.clock();
        QByteArray body;
        // Invalid UTF-8 in a string is replaced; with the default handler dump() would throw
        // instead.
        if (data)
            body = QByteArray::fromStdString(data->dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
        const QByteArray raw = co_await send(verb, url, body);
        if (!*alive)
            throw HttpClientError(HttpClientError::Type::cancel, QStringLiteral("client destroyed"));
        Json decoded;
        // An empty answer leaves a null value. That completes a get or delete, but checkBody()
        // rejects it for a post or put.
        if (!raw.trimmed().isEmpty()) {
            auto parsed = json::tryParse(raw);
            if (!parsed)
                throw HttpClientError(HttpClientError::Type::unknown, QStringLiteral("the answer is not JSON"));
            decoded = std::move(*parsed);
        }
        const qint64 elapsed = m_options.clock() - start;
        // The data logged here is the request's own, repeated for a post, not the server's answer.
        log.d(this, responseLine(name, url, verb == Verb::post ? &*data : nullptr, elapsed));
        // Reset before the body is checked, so an answer of the wrong shape starts the count again
        // at 1 rather than adding to earlier failures.
        m_errorCount = 0;
        if (verb == Verb::post || verb == Verb::put)
            checkBody(name, decoded);
        co_return ApiResponse::completed(std::move(decoded));
    } catch (...) {
        failure = std::current_exception();
    }
    // When the client is gone, the log and the count are left alone and the failure is still
    // returned.
    if (*alive) {
        QString errorText;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            errorText = QString::fromUtf8(e.what());
        } catch (...) {
            errorText = QStringLiteral("unknown failure");
        }
        log.e(this, head + QStringLiteral(" error"), LogError(SecretMask::maskText(errorText)));
        // The cap at 3 keeps the longest delay at 6 seconds however long the failures go on.
        m_errorCount = std::min(3, m_errorCount + 1);
    }
    co_return ApiResponse::error(failure);
}

// Throws only when the answer has the wrong shape. A well-formed error object is just logged and
// the request still completes, leaving it to the caller, as rpc() does, to act on it.
void ApiClient::checkBody(const QString &verb, const Json &body)
{
    if (!body.is_object())
        throw std::runtime_error("the answer is not a JSON object but " + json::typeName(body));
    const auto error = body.find("error");
    if (error == body.end() || error->is_null())
        return;
    if (!error->is_object())
        throw std::runtime_error("the answer's \"error\" member is not an object but " + json::typeName(*error));
    const BodyErrorLine line = bodyErrorLine(verb, *error);
    if (line.debugLevel)
        log.d(this, line.text);
    else
        log.w(this, line.text);
}

// Picks log level and text for a server error. The two listed codes go to the debug log with the
// whole object; others are warnings. For a post, {"code":5,"message":"busy"} gives "post
// error:busy", and without a string message the whole object is shown.
ApiClient::BodyErrorLine ApiClient::bodyErrorLine(const QString &verb, const Json &error)
{
    const auto code = error.find("code");
    if (code != error.end() && code->is_number_integer() && (*code == 32404 || *code == -32000))
        return { true, verb + QStringLiteral(" error ignored:") + SecretMask::jsonText(error) };
    const auto message = error.find("message");
    const QString text = message != error.end() && message->is_string()
        ? QString::fromStdString(message->get<std::string>())
        : SecretMask::jsonText(error);
    return { false, verb + QStringLiteral(" error:") + SecretMask::maskText(text) };
}

// Transfers one request and returns the raw body, or throws an HttpClientError for a timeout, a
// status outside 200 to 299 or a network failure.
QCoro::Task<QByteArray> ApiClient::send(Verb verb, QUrl url, QByteArray body)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : m_headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    QNetworkReply *reply = nullptr;
    switch (verb) {
    case Verb::get:
        reply = m_network->get(request);
        break;
    case Verb::post:
        reply = m_network->post(request, body);
        break;
    case Verb::put:
        reply = m_network->put(request, body);
        break;
    case Verb::del:
        reply = m_network->deleteResource(request);
        break;
    }
    // Deletion is deferred because this frame may be resumed, and finish, inside one of the
    // reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    enum class Expired { none, connect, receive };
    // Records which timer fired, so that an abort caused by a timeout can be told from another
    // cancellation. It is shared because the timer handlers keep copies.
    auto expired = std::make_shared<Expired>(Expired::none);
    // Connections live as long as this frame; the reply may outlive it a little.
    QObject guard;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer receiveTimer;
    receiveTimer.setSingleShot(true);
    // Abort from the event loop, not from inside the timer's own signal: the
    // abort resumes this frame, which owns the timers.
    QObject::connect(&connectTimer, &QTimer::timeout, &guard, [reply, expired] {
        *expired = Expired::connect;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    QObject::connect(&receiveTimer, &QTimer::timeout, &guard, [reply, expired] {
        *expired = Expired::receive;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    // The first signal ends the connect limit, and each one restarts the receive limit, which
    // therefore bounds silence, not the whole transfer: with a limit of 10 s, a 30 s download
    // passes if data keeps arriving. Without a receive timeout no limit applies from here on.
    const auto heardFromServer = [&connectTimer, &receiveTimer, this] {
        connectTimer.stop();
        if (m_options.receiveTimeout)
            receiveTimer.start(*m_options.receiveTimeout);
    };
    QObject::connect(reply, &QNetworkReply::requestSent, &guard, heardFromServer);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &guard, heardFromServer);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &guard, heardFromServer);
    connectTimer.start(m_options.connectTimeout);

    // Resumes when the reply finishes, whether by success, error or abort, so the cause is sorted
    // out below.
    co_await reply;
    connectTimer.stop();
    receiveTimer.stop();

    using Type = HttpClientError::Type;
    // Tested before the reply's own error, which after an abort says only that the operation was
    // cancelled.
    if (*expired == Expired::connect)
        throw HttpClientError(Type::connectionTimeout,
            QStringLiteral("no connection within %1 ms").arg(m_options.connectTimeout.count()));
    if (*expired == Expired::receive)
        throw HttpClientError(
            Type::receiveTimeout, QStringLiteral("no answer within %1 ms").arg(m_options.receiveTimeout->count()));
    // Tested before error(), because Qt also reports statuses such as 404 as network errors and
    // the number would be lost. The attribute is invalid when no HTTP answer arrived.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw HttpClientError(Type::badResponse, QStringLiteral("status %1").arg(status.toInt()), status.toInt());
    if (reply->error() != QNetworkReply::NoError)
        throw transportError(reply->error(), SecretMask::maskText(reply->errorString()));
    co_return reply->readAll();
}

} // namespace telvana
