/*
 * Turns whatever a request threw into one of a closed set of failure kinds, each with a fixed
 * translated message except ErrorResponse, which carries the server's own text. A thrown object
 * enters through handleException, which sorts it by its C++ type. An HTTP client error goes on to
 * fromHttpClientError, and a refused status from there to handleExceptionResponse. No state is
 * kept between calls; each mapping returns a newly made shared object.
 */
#include "api/api_exceptions.h"

#include "api/http_client_error.h"
#include "models/json_read.h"
#include "services/localization.h"

#include <nlohmann/json.hpp>

namespace telvana
{

// The text is stored twice because what() hands out a plain char pointer, which has to stay valid
// for as long as the object lives; m_what is the storage behind it.
ApiException::ApiException(const QString &message)
    : m_message(message)
    , m_what(message.toStdString())
{
}

// Defines the constructor of one kind. The text is translated when the object is built and stays
// as it is from then on, copies made by clone() included.
#define TELVANA_API_EXCEPTION_TEXT(Kind, text)                                                                         \
    Kind::Kind()                                                                                                       \
        : ApiException(translate(text))                                                                                \
    {                                                                                                                  \
    }

// ConnectTimeout and RequestTimeout share one text, so code that must tell kinds apart has to use
// the type or kindName(), not the message.
TELVANA_API_EXCEPTION_TEXT(BadCertificate, "Invalid SSL certificate")
TELVANA_API_EXCEPTION_TEXT(Conflict, "Error due to a conflict")
TELVANA_API_EXCEPTION_TEXT(ConnectTimeout, "Connection request timeout")
TELVANA_API_EXCEPTION_TEXT(FormatException, "Format error occurred")
TELVANA_API_EXCEPTION_TEXT(InternalServerError, "Internal Server Error")
TELVANA_API_EXCEPTION_TEXT(NoInternetConnection, "No internet connection")
TELVANA_API_EXCEPTION_TEXT(NotFound, "Not found request error occurred")
TELVANA_API_EXCEPTION_TEXT(ReceiveTimeout, "Connection receive timeout")
TELVANA_API_EXCEPTION_TEXT(RequestCancelled, "Request Cancelled")
TELVANA_API_EXCEPTION_TEXT(RequestTimeout, "Connection request timeout")
TELVANA_API_EXCEPTION_TEXT(SendTimeout, "Send timeout in connection with API server")
TELVANA_API_EXCEPTION_TEXT(ServiceUnavailable, "Service unavailable")
TELVANA_API_EXCEPTION_TEXT(TooManyRequests, "Too many requests")
TELVANA_API_EXCEPTION_TEXT(UnableToProcess, "Unable to process the data")
TELVANA_API_EXCEPTION_TEXT(UnauthorizedRequest, "Unauthorized request error occurred")
TELVANA_API_EXCEPTION_TEXT(UnexpectedError, "Unexpected error occurred")

#undef TELVANA_API_EXCEPTION_TEXT

ErrorResponse::ErrorResponse(const QString &serverMessage)
    : ApiException(serverMessage)
{
}

// A missing status becomes 0, which has no case and so ends as UnexpectedError, as does a status
// not listed here, such as 502.
ApiExceptionPtr ApiException::handleExceptionResponse(std::optional<int> statusCode)
{
    switch (statusCode.value_or(0)) {
    case 400:
    case 401:
    case 403:
        return std::make_shared<UnauthorizedRequest>();
    case 404:
        return std::make_shared<NotFound>();
    case 408:
        return std::make_shared<RequestTimeout>();
    case 409:
        return std::make_shared<Conflict>();
    case 429:
        return std::make_shared<TooManyRequests>();
    case 500:
        return std::make_shared<InternalServerError>();
    case 503:
        return std::make_shared<ServiceUnavailable>();
    default:
        return std::make_shared<UnexpectedError>();
    }
}

namespace
{
// Only badResponse looks at the status code: one with 429 ends as TooManyRequests. The unknown
// type leaves the switch and becomes ServiceUnavailable, unlike an unlisted status, which becomes
// UnexpectedError.
ApiExceptionPtr fromHttpClientError(const HttpClientError &error)
{
    using Type = HttpClientError::Type;
    switch (error.type()) {
    case Type::connectionTimeout:
        return std::make_shared<ConnectTimeout>();
    case Type::sendTimeout:
        return std::make_shared<SendTimeout>();
    case Type::receiveTimeout:
        return std::make_shared<ReceiveTimeout>();
    case Type::badCertificate:
        return std::make_shared<BadCertificate>();
    case Type::badResponse:
        return ApiException::handleExceptionResponse(error.statusCode());
    case Type::cancel:
        return std::make_shared<RequestCancelled>();
    case Type::connectionError:
        return std::make_shared<NoInternetConnection>();
    case Type::unknown:
        break;
    }
    return std::make_shared<ServiceUnavailable>();
}
} // namespace

namespace
{
// nlohmann::json's out_of_range id of "key not found".
constexpr int kMissingKeyId = 403;
} // namespace

// Rethrows the stored exception to sort it by type. Handlers are tried from top to bottom, so the
// one for std::exception must stay below those for its derived classes, or it would take their
// errors first.
ApiExceptionPtr ApiException::handleException(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so this test has to come first.
    if (!error)
        return std::make_shared<UnexpectedError>();
    try {
        std::rethrow_exception(error);
    } catch (const json::FormatError &) {
        // A value of the wrong type (or a missing one) while reading a body.
        return std::make_shared<UnableToProcess>();
    } catch (const nlohmann::json::type_error &) {
        return std::make_shared<UnableToProcess>();
    } catch (const nlohmann::json::out_of_range &e) {
        // A missing key is a failed type check of the value read; an index
        // past the end of a list is not.
        if (e.id == kMissingKeyId)
            return std::make_shared<UnableToProcess>();
        return std::make_shared<UnexpectedError>();
    } catch (const SocketException &) {
        return std::make_shared<NoInternetConnection>();
    } catch (const HttpClientError &e) {
        return fromHttpClientError(e);
    } catch (const ApiException &) {
        // A failure that is already a kind loses its identity here; a caller that wants to keep it
        // must catch it beforehand, as ApiResponse::error does.
        return std::make_shared<UnexpectedError>();
    } catch (const std::exception &e) {
        // This case is recognised by its message text alone, and the comparison is case-sensitive.
        if (QString::fromUtf8(e.what()).contains(QLatin1String("is not a subtype of")))
            return std::make_shared<UnableToProcess>();
        return std::make_shared<UnexpectedError>();
    } catch (...) {
        // Takes thrown objects that do not derive from std::exception, such as an int.
        return std::make_shared<UnexpectedError>();
    }
}

} // namespace telvana
