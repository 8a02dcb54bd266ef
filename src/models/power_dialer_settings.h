#pragma once

#include "models/json_read.h"

#include <QString>
#include <memory>

namespace telvana
{

// Power-dialer timings. The one settings branch that is changed in place: a
// tree holds it through a shared pointer, and copies of the tree share it.
struct PowerDialerSettings {
    QString timeoutBetweenCalls = QStringLiteral("60"); // seconds: "1", "10", "30", "60", "120", "180", "300"
    QString dialingDuration = QStringLiteral("30"); // seconds: "20", "30", "45"
    bool isPriority = false;

    bool operator==(const PowerDialerSettings &) const = default;

    static std::shared_ptr<PowerDialerSettings> defaultState();
    // Every key may be missing or null and then takes its default; so does a
    // missing or null branch (pass nullptr or a JSON null).
    static std::shared_ptr<PowerDialerSettings> fromJson(const Json *j);
    static std::shared_ptr<PowerDialerSettings> fromJson(const Json &j) { return fromJson(&j); }
    Json toJson() const;
};

} // namespace telvana
