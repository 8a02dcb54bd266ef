/*
 * Judges a report by its first exception alone; later entries play no part. The message is
 * searched without regard to case, while the type has to equal a listed name exactly.
 */
#include "app/crash_report_filter.h"

#include <array>

namespace telvana
{

std::optional<CrashEvent> crashReportFilter(const CrashEvent &event)
{
    if (event.exceptions.empty())
        return event;
    const CrashException &first = event.exceptions.front();
    if (!first.value)
        return event;
    if (first.value->toLower().contains(QLatin1String("invalid reason_phrase")))
        return std::nullopt;
    // The names are compared with CrashException::type, so a renamed kind has to be changed here
    // too.
    static const std::array<QLatin1String, 5> droppedKinds { QLatin1String("RequestTimeout"),
        QLatin1String("ConnectTimeout"), QLatin1String("NoInternetConnection"), QLatin1String("UnexpectedError"),
        QLatin1String("ReceiveTimeout") };
    for (const auto &kind : droppedKinds) {
        if (first.type == kind)
            return std::nullopt;
    }
    return event;
}

} // namespace telvana
