#pragma once

#include "api/api_response.h"
#include "models/debug_level.h"
#include "models/json_read.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace telvana
{

using ApiHeaders = QList<std::pair<QString, QString>>;

// What a client may be built with; everything has the product's default.
struct ApiClientOptions {
    std::chrono::milliseconds connectTimeout { std::chrono::seconds(20) };
    // Time without a byte from the server, once the request is sent, after
    // which the request fails as a receive time-out (so that nothing waits for
    // ever on a server that accepted the connection and went silent).
    std::optional<std::chrono::milliseconds> receiveTimeout { std::chrono::seconds(60) };
    // Uniform whole number in [0, bound); default: the system's random source.
    std::function<int(int bound)> random;
    // Waits for the back-off; default: a timer on the event loop.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> wait;
    // Milliseconds of the local clock, for the request time; default: now.
    std::function<qint64()> clock;
    // Default: the process-wide debug flags, read once when the client is built.
    std::optional<DebugLevel> debugLevel;
    std::optional<QString> debugProxy;
    // Default: "JsSIP " followed by the application's full version name.
    std::optional<QString> userAgent;
};

// The one way the application talks HTTP to the service. Each data provider owns
// one; its headers and its error counter belong to it alone.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    explicit ApiClient(ApiClientOptions options = {}, QObject *parent = nullptr);
    ~ApiClient() override;

    // The REST verbs never throw: a failure comes back as a response with status error.
    QCoro::Task<ApiResponse> get(QUrl url);
    QCoro::Task<ApiResponse> post(QUrl url, Json data);
    QCoro::Task<ApiResponse> put(QUrl url, Json data);
    QCoro::Task<ApiResponse> del(QUrl url);

    // JSON-RPC 2.0 call; throws the failure kind of a failed request, or
    // ErrorResponse for an "error" member of the answer.
    QCoro::Task<ApiResponse> rpc(QString method, QUrl url, Json params = Json::object());

    // Merged into this client's headers (same name, whatever the case: replaced).
    void setHeaders(const ApiHeaders &headers);
    const ApiHeaders &headers() const { return m_headers; }
    int errorCount() const { return m_errorCount; }

    static Json rpcBody(const QString &method, const Json &params);
    // "1.45" for 1 s 45 ms: seconds modulo 60, a point, milliseconds modulo 1000.
    static QString requestTime(qint64 elapsedMs);
    // The texts this client logs, credentials masked.
    static QString requestLine(const QString &verb, const QUrl &url, const Json *data);
    static QString responseLine(const QString &verb, const QUrl &url, const Json *data, qint64 elapsedMs);
    static QString headersLine(const ApiHeaders &headers);
    // The line the body check of post and put writes for an "error" member:
    // at debug level for the codes 32404 and -32000, else at warning level.
    struct BodyErrorLine {
        bool debugLevel = false;
        QString text;
    };
    static BodyErrorLine bodyErrorLine(const QString &verb, const Json &error);
    static QString defaultUserAgent();

private:
    enum class Verb { get, post, put, del };
    static QString verbName(Verb verb);

    QCoro::Task<ApiResponse> request(Verb verb, QUrl url, std::optional<Json> data);
    QCoro::Task<QByteArray> send(Verb verb, QUrl url, QByteArray body);
    void checkBody(const QString &verb, const Json &body);

    ApiClientOptions m_options;
    QNetworkAccessManager *m_network;
    ApiHeaders m_headers;
    int m_errorCount = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace telvana
