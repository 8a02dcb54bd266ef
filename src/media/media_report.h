#pragma once

#include <QString>

#include <functional>

namespace telvana::media {

// What a test-mode session hears: a level measurement or a DTMF digit.
struct MediaReport {
    enum class Kind { Level, Digit };
    Kind kind = Kind::Level;
    double rmsDb = -100.0;
    double dominantHz = 0.0;
    QString digit;
};

// Called on the UI thread for every report of every session of a factory.
using MediaReportCallback = std::function<void(const MediaReport &report)>;

} // namespace telvana::media
