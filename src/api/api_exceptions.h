#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace telvana
{

class ApiException;
using ApiExceptionPtr = std::shared_ptr<const ApiException>;

// Every failure of a call to the service, as one of a closed family of kinds.
// The class name of a kind is its identity (kindName() gives it at run time);
// the text form of every kind is its message, already translated.
class ApiException : public std::exception
{
public:
    const QString &message() const { return m_message; }
    QString toString() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

    // The kind's class name, e.g. "ReceiveTimeout".
    virtual const char *kindName() const noexcept = 0;
    // Throws this failure as its own kind.
    [[noreturn]] virtual void raise() const = 0;
    virtual ApiExceptionPtr clone() const = 0;

    // Maps any thrown object to a kind; never fails.
    static ApiExceptionPtr handleException(std::exception_ptr error);
    // Maps a response refused for its status; no response (or no status) counts as 0.
    static ApiExceptionPtr handleExceptionResponse(std::optional<int> statusCode);

protected:
    explicit ApiException(const QString &message);

private:
    QString m_message;
    std::string m_what;
};

#define TELVANA_API_EXCEPTION_KIND(Kind)                                                                               \
    class Kind : public ApiException                                                                                   \
    {                                                                                                                  \
    public:                                                                                                            \
        Kind();                                                                                                        \
        const char *kindName() const noexcept override { return #Kind; }                                               \
        [[noreturn]] void raise() const override { throw *this; }                                                      \
        ApiExceptionPtr clone() const override { return std::make_shared<Kind>(*this); }                               \
    };

TELVANA_API_EXCEPTION_KIND(BadCertificate)
TELVANA_API_EXCEPTION_KIND(Conflict)
TELVANA_API_EXCEPTION_KIND(ConnectTimeout)
TELVANA_API_EXCEPTION_KIND(FormatException)
TELVANA_API_EXCEPTION_KIND(InternalServerError)
TELVANA_API_EXCEPTION_KIND(NoInternetConnection)
TELVANA_API_EXCEPTION_KIND(NotFound)
TELVANA_API_EXCEPTION_KIND(ReceiveTimeout)
TELVANA_API_EXCEPTION_KIND(RequestCancelled)
TELVANA_API_EXCEPTION_KIND(RequestTimeout)
TELVANA_API_EXCEPTION_KIND(SendTimeout)
TELVANA_API_EXCEPTION_KIND(ServiceUnavailable)
TELVANA_API_EXCEPTION_KIND(TooManyRequests)
TELVANA_API_EXCEPTION_KIND(UnableToProcess)
TELVANA_API_EXCEPTION_KIND(UnauthorizedRequest)
TELVANA_API_EXCEPTION_KIND(UnexpectedError)

#undef TELVANA_API_EXCEPTION_KIND

// The server's refusal: its error text, unchanged and not translated.
class ErrorResponse : public ApiException
{
public:
    explicit ErrorResponse(const QString &serverMessage);
    const char *kindName() const noexcept override { return "ErrorResponse"; }
    [[noreturn]] void raise() const override { throw *this; }
    ApiExceptionPtr clone() const override { return std::make_shared<ErrorResponse>(*this); }
};

} // namespace telvana
