#pragma once

#include "api/api_client.h"
#include "data_providers/api_data_provider.h"

#include <QString>
#include <QUrl>
#include <exception>
#include <memory>
#include <stdexcept>

namespace telvana
{

// An id refused before any request: it would change the address it goes into.
class UnsafeIdError : public std::invalid_argument
{
public:
    explicit UnsafeIdError(const QString &id);
};

// A required stored value (the signed-in user, its messenger id, the settings) is missing.
class NullValueError : public std::runtime_error
{
public:
    explicit NullValueError(const QString &what);
};

namespace service
{

// The percent-encoded form of a query value or a path segment (RFC 3986 unreserved kept).
QString encoded(const QString &value);
// An id for a path segment: refused when it holds "/", "?", "#" or ".." (or is empty), else encoded.
QString pathId(const QString &id);
// An address from already-encoded text: nothing in it is decoded or encoded again.
QUrl encodedUrl(const QString &text);

// Logs a failure of `operation` at error level (debug level with `debugLevel`)
// and throws it as its failure kind.
[[noreturn]] void rethrowAsApiException(
    const char *tag, const char *operation, std::exception_ptr error, bool debugLevel = false);
// Throws the failure kind of a response with status error.
void throwIfError(const ApiResponse &response);
// Throws ErrorResponse with the body's "message" when it is present and not null.
void throwIfMessage(const Json &body);
// A "result" that must be a boolean.
bool boolResult(const Json &result);

} // namespace service

} // namespace telvana

namespace telvana::service
{

// The request pattern of a JSON-RPC operation: send, read "result" with `read`,
// and turn any failure (with its error line under `operation`) into its failure kind.
template <typename T, typename Read>
QCoro::Task<T> rpcOperation(
    ApiClient &client, const char *tag, const char *operation, QString url, QString method, Json params, Read read)
{
    try {
        const ApiResponse response = co_await client.rpc(std::move(method), QUrl(url), std::move(params));
        const Json &body = response.data();
        static const Json null;
        const auto it = body.is_object() ? body.find("result") : body.end();
        co_return read(it == body.end() ? null : *it);
    } catch (...) {
        rethrowAsApiException(tag, operation, std::current_exception());
    }
}

} // namespace telvana::service
