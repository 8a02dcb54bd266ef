/*
 * Checks how failures are sorted into ApiException kinds and what text a user finally sees. A
 * failure enters as a status code, as a thrown object held in a std::exception_ptr, or through
 * ApiResponse::error. The kind that comes out is compared by its kindName(), and its message is
 * then looked up by ErrorMapper and TranslatableError. Status and object mapping meet where a bad
 * response carries a code, so both tables have to agree.
 */
#include "api/api_exceptions.h"
#include "api/api_response.h"
#include "api/error_mapper.h"
#include "api/http_client_error.h"
#include "app/log_tag.h"
#include "models/json_read.h"
#include "models/translatable_error.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace telvana;

namespace
{
// Takes the error by value, so std::make_exception_ptr stores exactly the type written at the
// call. The name is copied into a std::string before the temporary result of handleException goes
// away.
template <typename E> std::string mapped(E error)
{
    return ApiException::handleException(std::make_exception_ptr(error))->kindName();
}
} // namespace

TEST(ApiExceptions, StatusTable)
{
    // Codes map one by one, not by range: 503 has a kind of its own while its neighbours 502 and
    // 504 fall back to UnexpectedError. Only 400, 401 and 403 share a specific kind. Code 0 and a
    // missing code both take the fallback.
    const std::vector<std::pair<std::optional<int>, std::string>> table = {
        { 400, "UnauthorizedRequest" },
        { 401, "UnauthorizedRequest" },
        { 403, "UnauthorizedRequest" },
        { 404, "NotFound" },
        { 408, "RequestTimeout" },
        { 409, "Conflict" },
        { 429, "TooManyRequests" },
        { 500, "InternalServerError" },
        { 503, "ServiceUnavailable" },
        { 402, "UnexpectedError" },
        { 405, "UnexpectedError" },
        { 407, "UnexpectedError" },
        { 410, "UnexpectedError" },
        { 428, "UnexpectedError" },
        { 501, "UnexpectedError" },
        { 502, "UnexpectedError" },
        { 504, "UnexpectedError" },
        { 0, "UnexpectedError" },
        { std::nullopt, "UnexpectedError" },
    };
    for (const auto &[status, kind] : table)
        EXPECT_EQ(ApiException::handleExceptionResponse(status)->kindName(), kind) << status.value_or(-1);
}

TEST(ApiExceptions, ThrownObjectTable)
{
    using Type = HttpClientError::Type;
    EXPECT_EQ(mapped(HttpClientError(Type::connectionTimeout, "t")), "ConnectTimeout");
    EXPECT_EQ(mapped(HttpClientError(Type::sendTimeout, "t")), "SendTimeout");
    EXPECT_EQ(mapped(HttpClientError(Type::receiveTimeout, "t")), "ReceiveTimeout");
    EXPECT_EQ(mapped(HttpClientError(Type::badCertificate, "t")), "BadCertificate");
    // A bad response takes its kind from the status it carries: 409 gives Conflict, as in the
    // status table. Without a status it ends like the std::nullopt row there.
    EXPECT_EQ(mapped(HttpClientError(Type::badResponse, "t", 409)), "Conflict");
    EXPECT_EQ(mapped(HttpClientError(Type::badResponse, "t")), "UnexpectedError");
    EXPECT_EQ(mapped(HttpClientError(Type::cancel, "t")), "RequestCancelled");
    EXPECT_EQ(mapped(HttpClientError(Type::connectionError, "refused")), "NoInternetConnection");
    // The client's own unknown type does not take the general fallback; it counts as
    // ServiceUnavailable.
    EXPECT_EQ(mapped(HttpClientError(Type::unknown, "not JSON")), "ServiceUnavailable");
    EXPECT_EQ(mapped(SocketException("reset")), "NoInternetConnection");
    // A value of the wrong type while reading a body.
    EXPECT_EQ(mapped(json::FormatError("result[0].qorPassword", "expected string, got number")), "UnableToProcess");
    // The message text decides here: another std::runtime_error below, with a different text,
    // becomes UnexpectedError.
    EXPECT_EQ(mapped(std::runtime_error("type 'Null' is not a subtype of type 'String'")), "UnableToProcess");
    // A missing key of an answer is a failed read of its value; a list too
    // short is not.
    const auto thrownBy = [](const std::function<void()> &read) {
        // Lets the JSON library throw its own exception and maps std::current_exception(), which
        // keeps the type that was really thrown.
        try {
            read();
        } catch (...) {
            return std::string(ApiException::handleException(std::current_exception())->kindName());
        }
        // A read that does not throw gives a text that matches no kind, so the comparison fails
        // visibly.
        return std::string("nothing thrown");
    };
    // The library throws its out_of_range type both for a missing key and for an index past the
    // end, so the C++ type alone cannot tell these two cases apart.
    EXPECT_EQ(thrownBy([] { (void)nlohmann::ordered_json::object().at("qorPassword"); }), "UnableToProcess");
    EXPECT_EQ(thrownBy([] { (void)nlohmann::ordered_json::array().at(0); }), "UnexpectedError");
    // A failed number parse and anything else.
    EXPECT_EQ(mapped(std::invalid_argument("stoi")), "UnexpectedError");
    EXPECT_EQ(mapped(std::runtime_error("Unexpected result format from getTurnCredentials: Map")), "UnexpectedError");
    // handleException does not pass on an object that is already a kind: NotFound comes out as
    // UnexpectedError. Keeping a kind is left to ApiResponse::error.
    EXPECT_EQ(mapped(NotFound()), "UnexpectedError");
    // An int has no std::exception base, so handlers for standard exceptions do not catch it.
    EXPECT_EQ(mapped(42), "UnexpectedError");
    // Rethrowing a null std::exception_ptr is undefined, so null needs an answer before any
    // rethrow.
    EXPECT_STREQ(ApiException::handleException(nullptr)->kindName(), "UnexpectedError");
}

TEST(ApiExceptions, KindsCarryTheirTextsAndNames)
{
    // Two kinds may share one text, so the message cannot identify a kind; kindName() has to.
    EXPECT_EQ(ConnectTimeout().message(), RequestTimeout().message());
    EXPECT_EQ(ConnectTimeout().message(), QStringLiteral("Connection request timeout"));
    EXPECT_EQ(NoInternetConnection().toString(), QStringLiteral("No internet connection"));
    EXPECT_STREQ(UnexpectedError().what(), "Unexpected error occurred");
    const ErrorResponse refusal(QStringLiteral("Manager not found"));
    EXPECT_EQ(refusal.message(), QStringLiteral("Manager not found"));
    // The run-time name the crash filter compares, also through a base reference.
    const ApiException &base = ReceiveTimeout();
    EXPECT_STREQ(base.kindName(), "ReceiveTimeout");
    // On a reference to a polymorphic object typeid gives the type of the object, ReceiveTimeout,
    // not that of the reference.
    EXPECT_EQ(LogTag::typeNameOf(typeid(base)), QStringLiteral("ReceiveTimeout"));
    // A throw of the base type would slice the object and land in the catch-all handler, so
    // raise() has to throw the most derived kind.
    try {
        base.raise();
    } catch (const ReceiveTimeout &) {
        SUCCEED();
    } catch (...) {
        ADD_FAILURE() << "raise() lost the kind";
    }
}

TEST(ApiResponseTest, ErrorKeepsAKindAndMapsAnythingElse)
{
    // ErrorResponse keeps both its kind and its own text, whereas the std::runtime_error below
    // goes through the mapping first.
    const ApiResponse kept = ApiResponse::error(std::make_exception_ptr(ErrorResponse(QStringLiteral("x"))));
    EXPECT_EQ(kept.status(), ApiResponseStatus::error);
    EXPECT_STREQ(kept.exception()->kindName(), "ErrorResponse");
    EXPECT_EQ(kept.exception()->message(), QStringLiteral("x"));
    EXPECT_STREQ(ApiResponse::error(std::make_exception_ptr(std::runtime_error("boom"))).exception()->kindName(),
        "UnexpectedError");
    EXPECT_EQ(apiResponseStatusText(ApiResponseStatus::completed), QStringLiteral("ApiResponseStatus.completed"));
    const ApiResponse done = ApiResponse::completed(Json { { "result", 1 } });
    EXPECT_TRUE(done.isCompleted());
    // A completed answer has a null exception(), so look at the status before dereferencing it.
    EXPECT_EQ(done.exception(), nullptr);
}

TEST(ErrorMapperTest, TableAndTranslatableErrors)
{
    // Stops the test on a wrong size, because front() and back() on an empty table would be
    // undefined.
    ASSERT_EQ(ErrorMapper::errorMap().size(), 10u);
    EXPECT_EQ(ErrorMapper::errorMap().front().first, QStringLiteral("Invalid from"));
    EXPECT_EQ(ErrorMapper::errorMap().back().first, QStringLiteral("Text too long"));

    struct Case {
        QString server;
        QString user;
        bool link;
    };
    // The texts ending in "contact " carry the link flag, and their trailing space is part of the
    // expected value. A server text without an entry comes back unchanged and without a link.
    const std::vector<Case> cases = {
        { "Text too long", "Maximum SMS message length reached.", false },
        { "Invalid to", "Invalid sender or recipient number. Please try again or contact ", true },
        { "Unauthorized ip", "An error has occurred, please try again or contact ", true },
        { "Project does not have enough money",
            "There are not enough funds on the project balance to send SMS messages. Please contact the project "
            "administrator.",
            false },
        { "Something else entirely", "Something else entirely", false },
    };
    for (const Case &c : cases) {
        const TranslatableError fromKind = TranslatableError::getErrorByException(ErrorResponse(c.server));
        EXPECT_EQ(fromKind, (TranslatableError { c.user, c.link })) << c.server.toStdString();
    }
    // Any kind is looked up by its message.
    EXPECT_EQ(TranslatableError::getErrorByException(NotFound()),
        (TranslatableError { QStringLiteral("Not found request error occurred"), false }));
    // A plain std::runtime_error reaches the lookup too: its text "Invalid from" leads to an
    // answer with the support link.
    EXPECT_EQ(TranslatableError::getErrorByException(std::make_exception_ptr(std::runtime_error("Invalid from")))
                  .hasSupportLink,
        true);
}
