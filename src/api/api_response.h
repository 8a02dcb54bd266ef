#pragma once

#include "api/api_exceptions.h"
#include "models/json_read.h"

#include <QString>
#include <exception>

namespace telvana
{

enum class ApiResponseStatus { completed, error };

QString apiResponseStatusText(ApiResponseStatus status); // "ApiResponseStatus.completed"

// The result of one request: the decoded body, or the failure kind.
class ApiResponse
{
public:
    static ApiResponse completed(Json data);
    // Keeps a failure kind as it is; maps anything else with ApiException::handleException.
    static ApiResponse error(std::exception_ptr error);
    static ApiResponse error(const ApiException &error);

    ApiResponseStatus status() const { return m_status; }
    bool isCompleted() const { return m_status == ApiResponseStatus::completed; }
    const Json &data() const { return m_data; }
    // Set when status is error.
    const ApiExceptionPtr &exception() const { return m_exception; }

private:
    ApiResponseStatus m_status = ApiResponseStatus::completed;
    Json m_data;
    ApiExceptionPtr m_exception;
};

} // namespace telvana
