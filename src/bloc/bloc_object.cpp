/*
 * Turns a stored exception into text by rethrowing it inside a try block and catching it by type.
 * One function words it for the user with a fallback, the other two give an ApiException's message
 * with or without its kind. No exception leaves any of them.
 */
#include "bloc/bloc_object.h"

#include "api/api_exceptions.h"
#include "bloc/bloc.h"
#include "bloc/failure_text.h"
#include "services/localization.h"

namespace telvana
{

QString userFailureText(std::exception_ptr failure, const QString &fallback)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        // An empty message falls through to the fallback, as other exception types do, so their
        // what() text stays out of the result.
        if (!error.message().isEmpty())
            return error.message();
    } catch (...) {
    }
    return fallback.isEmpty() ? translate("Unexpected error occurred") : fallback;
}

QString failureLogText(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return QStringLiteral("%1: %2").arg(error.kindName(), error.message());
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
    return QStringLiteral("no failure");
}

QString failureMessageText(std::exception_ptr failure)
{
    // Rethrowing a null pointer is undefined, hence the early return.
    if (!failure)
        return QStringLiteral("unknown failure");
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

} // namespace telvana
