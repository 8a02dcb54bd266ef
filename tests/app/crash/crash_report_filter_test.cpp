/*
 * Runs crashReportFilter over a table of exception lists and checks whether the event comes back
 * or is dropped. An event that passes must keep its exceptions and contexts as they went in.
 */
#include "app/crash_report_filter.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

struct FilterCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    std::vector<CrashException> exceptions;
    bool sent;
};

// An absent value stays absent instead of becoming an empty text: ReceiveTimeout is dropped with a
// message but sent without one.
CrashException ex(const char *type, std::optional<const char *> value)
{
    return { QString::fromLatin1(type), value ? std::optional<QString>(QString::fromLatin1(*value)) : std::nullopt };
}

class CrashFilterTable : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(CrashFilterTable, DecidesAsTheTableSays)
{
    CrashEvent event;
    event.exceptions = GetParam().exceptions;
    // Gives the comparison of contexts below something to lose.
    event.contexts["version"] = Json { { "version", "1.0.0" } };
    const auto result = crashReportFilter(event);
    EXPECT_EQ(result.has_value(), GetParam().sent);
    if (result) {
        EXPECT_EQ(result->exceptions, event.exceptions); // sent unchanged
        EXPECT_EQ(result->contexts, event.contexts);
    }
}

// Kind names match exactly, while reason_phrase is found in any letter case. ConnectTimeout,
// dropped when it stands first, does not count behind a StateError.
INSTANTIATE_TEST_SUITE_P(Cases, CrashFilterTable,
    ::testing::Values(FilterCase { "NoException", {}, true },
        FilterCase { "ReceiveTimeoutWithMessage", { ex("ReceiveTimeout", "Receive timeout") }, false },
        FilterCase { "ReceiveTimeoutWithoutMessage", { ex("ReceiveTimeout", std::nullopt) }, true },
        FilterCase { "RequestTimeout", { ex("RequestTimeout", "x") }, false },
        FilterCase { "ConnectTimeout", { ex("ConnectTimeout", "x") }, false },
        FilterCase { "NoInternetConnection", { ex("NoInternetConnection", "x") }, false },
        FilterCase { "UnexpectedError", { ex("UnexpectedError", "x") }, false },
        FilterCase { "SendTimeoutIsKept", { ex("SendTimeout", "x") }, true },
        FilterCase { "KindNameIsCaseSensitive", { ex("receivetimeout", "x") }, true },
        FilterCase { "ReasonPhrase", { ex("std::runtime_error", "invalid reason_phrase") }, false },
        FilterCase { "ReasonPhraseOtherCase", { ex("FormatException", "SIP: Invalid REASON_Phrase in reply") }, false },
        FilterCase { "SecondExceptionNotLooked", { ex("StateError", "bad state"), ex("ConnectTimeout", "x") }, true },
        FilterCase { "OtherFailure", { ex("std::logic_error", "broken invariant") }, true }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
