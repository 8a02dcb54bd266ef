/*
 * Gives transport failures a type and a readable what() text, which starts with the name of the
 * failure.
 */
#include "api/http_client_error.h"

namespace telvana
{

// typeName is static, so it can be used here before the object is complete. A receiveTimeout with
// message "x" reads "receiveTimeout: x". The status code is stored as given, whatever the type.
HttpClientError::HttpClientError(Type type, const QString &message, std::optional<int> statusCode)
    : std::runtime_error(std::string(typeName(type)) + ": " + message.toStdString())
    , m_type(type)
    , m_statusCode(statusCode)
{
}

const char *HttpClientError::typeName(Type type)
{
    switch (type) {
    case Type::connectionTimeout:
        return "connectionTimeout";
    case Type::sendTimeout:
        return "sendTimeout";
    case Type::receiveTimeout:
        return "receiveTimeout";
    case Type::badCertificate:
        return "badCertificate";
    case Type::badResponse:
        return "badResponse";
    case Type::cancel:
        return "cancel";
    case Type::connectionError:
        return "connectionError";
    case Type::unknown:
        break;
    }
    return "unknown";
}

SocketException::SocketException(const QString &message)
    : std::runtime_error("SocketException: " + message.toStdString())
{
}

} // namespace telvana
