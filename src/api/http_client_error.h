#pragma once

#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

namespace telvana
{

// A failure of the HTTP client itself, by what went wrong on the wire.
class HttpClientError : public std::runtime_error
{
public:
    enum class Type {
        connectionTimeout,
        sendTimeout,
        receiveTimeout,
        badCertificate,
        badResponse, // a status outside 200 to 299
        cancel,
        connectionError,
        unknown, // anything else, e.g. a body that is not JSON or a server that hung up mid-answer
    };

    HttpClientError(Type type, const QString &message, std::optional<int> statusCode = std::nullopt);

    Type type() const { return m_type; }
    // The response's status code; only for badResponse.
    std::optional<int> statusCode() const { return m_statusCode; }

    static const char *typeName(Type type);

private:
    Type m_type;
    std::optional<int> m_statusCode;
};

// A bare socket failure of the platform (not wrapped by the HTTP client).
class SocketException : public std::runtime_error
{
public:
    explicit SocketException(const QString &message);
};

} // namespace telvana
