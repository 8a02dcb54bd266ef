/*
 * Turns a failure into a text for the user. The exception_ptr overload unwraps the error for the
 * std::exception overload, which picks its text and hands it to the QString overload, where
 * ErrorMapper is searched.
 */
#include "models/translatable_error.h"

#include "api/api_exceptions.h"
#include "api/error_mapper.h"

namespace telvana
{

TranslatableError TranslatableError::getErrorByException(const QString &textForm)
{
    if (const ErrorMapper::UserText *known = ErrorMapper::find(textForm))
        return TranslatableError { known->message, known->hasSupportLink };
    return TranslatableError { textForm, false };
}

TranslatableError TranslatableError::getErrorByException(const std::exception &error)
{
    // The text form of a failure kind is its message.
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return getErrorByException(api->message());
    return getErrorByException(QString::fromUtf8(error.what()));
}

TranslatableError TranslatableError::getErrorByException(std::exception_ptr error)
{
    // std::rethrow_exception must not be given a null pointer, so a missing error is looked up as
    // an empty text.
    if (!error)
        return getErrorByException(QString());
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return getErrorByException(e);
    } catch (...) {
        return getErrorByException(QString());
    }
}

} // namespace telvana
