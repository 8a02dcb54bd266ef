#pragma once

#include "models/json_read.h"

#include <QString>

namespace telvana
{

// Window and language.
struct ApplicationSettings {
    bool alwaysOnTop = true;
    QString lang = QStringLiteral("en");
    double appWidth = 400.0; // logical pixels
    double appHeight = 710.0; // logical pixels

    bool operator==(const ApplicationSettings &) const = default;

    static ApplicationSettings defaultState() { return {}; }
    // "alwaysOnTop" and "lang" required; a missing size takes its default.
    static ApplicationSettings fromJson(const Json &j);
    Json toJson() const; // sizes always with a fraction part: 400.0
};

} // namespace telvana
