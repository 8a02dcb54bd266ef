/*
 * Builds the result of a request, setting the status together with its payload, so that an error
 * response also gets an exception.
 */
#include "api/api_response.h"

namespace telvana
{

QString apiResponseStatusText(ApiResponseStatus status)
{
    return status == ApiResponseStatus::completed ? QStringLiteral("ApiResponseStatus.completed")
                                                  : QStringLiteral("ApiResponseStatus.error");
}

ApiResponse ApiResponse::completed(Json data)
{
    ApiResponse response;
    response.m_status = ApiResponseStatus::completed;
    response.m_data = std::move(data);
    return response;
}

ApiResponse ApiResponse::error(std::exception_ptr error)
{
    ApiResponse response;
    response.m_status = ApiResponseStatus::error;
    try {
        // A null pointer throws nothing, leaves m_exception empty and reaches the fallback below,
        // which makes it an UnexpectedError.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &kind) {
        // clone() copies the object as its concrete kind, so the response does not depend on the
        // lifetime of the caught one.
        response.m_exception = kind.clone();
    } catch (...) {
    }
    if (!response.m_exception)
        response.m_exception = ApiException::handleException(error);
    return response;
}

ApiResponse ApiResponse::error(const ApiException &error)
{
    ApiResponse response;
    response.m_status = ApiResponseStatus::error;
    response.m_exception = error.clone();
    return response;
}

} // namespace telvana
