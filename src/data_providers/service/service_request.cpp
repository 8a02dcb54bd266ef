/*
 * Supplies the steps the API providers share: encoding ids into addresses, checking answers and
 * turning any exception into a logged API failure.
 */
#include "data_providers/service/service_request.h"

#include "app/app_logs.h"

namespace telvana
{

UnsafeIdError::UnsafeIdError(const QString &id)
    : std::invalid_argument(("Refused id: " + id).toStdString())
{
}

NullValueError::NullValueError(const QString &what)
    : std::runtime_error(("Null check operator used on a null value: " + what).toStdString())
{
}

namespace service
{

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString pathId(const QString &id)
{
    // Encoding alone would leave ".." as it is, since dots are unreserved, and the path could then
    // climb a level. Other characters are encoded: "a b" becomes "a%20b".
    if (id.isEmpty() || id.contains(u'/') || id.contains(u'?') || id.contains(u'#') || id.contains(QStringLiteral(".."))
        || id.contains(u'\\'))
        throw UnsafeIdError(id);
    return encoded(id);
}

QUrl encodedUrl(const QString &text)
{
    return QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
}

void rethrowAsApiException(const char *tag, const char *operation, std::exception_ptr error, bool debugLevel)
{
    // The exception is rethrown locally just to get its text for the log; one not derived from
    // std::exception keeps "unknown error". The original pointer, not the text, goes into the
    // response, and raise() must throw because the function is declared noreturn.
    QString text = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    if (debugLevel)
        log.d(tag, QString::fromLatin1(operation), text);
    else
        log.e(tag, QString::fromLatin1(operation), text);
    const ApiResponse response = ApiResponse::error(error);
    response.exception()->raise();
}

void throwIfError(const ApiResponse &response)
{
    if (!response.isCompleted())
        response.exception()->raise();
}

void throwIfMessage(const Json &body)
{
    if (body.is_object()) {
        const auto it = body.find("message");
        // A message that is not a string is passed on as its JSON text, so {"code":5} is still
        // reported.
        if (it != body.end() && !it->is_null())
            throw ErrorResponse(
                it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump()));
    }
}

bool boolResult(const Json &result)
{
    if (!result.is_boolean())
        throw json::FormatError("result", "expected boolean, got " + json::typeName(result));
    return result.get<bool>();
}

} // namespace service

} // namespace telvana
