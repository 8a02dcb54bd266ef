#pragma once

#include "models/json_read.h"

namespace telvana
{

// The summary of one visit.
struct SummarySession {
    QString browser;
    qint64 dateOfSession = 0; // seconds since 1970-01-01 UTC
    QString device;
    QString geostation;
    QString operatingSystem;
    QString city;
    QString countryIso;

    static SummarySession fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const SummarySession &) const = default;
};

} // namespace telvana
