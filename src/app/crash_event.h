#pragma once

#include "models/json_read.h"

#include <QString>
#include <optional>
#include <vector>

namespace telvana
{

// One exception of a crash report: its run-time type name and its message
// (the "value"), which may be missing.
struct CrashException {
    QString type;
    std::optional<QString> value;

    bool operator==(const CrashException &) const = default;
};

// An outgoing crash report. The first exception is the one that escaped;
// later entries are what it was built from.
struct CrashEvent {
    std::vector<CrashException> exceptions;
    QString level = QStringLiteral("fatal");
    QString stackTrace;
    Json contexts = Json::object();
    QString timestamp;

    Json toJson() const;
    static CrashEvent fromJson(const Json &json);
};

} // namespace telvana
