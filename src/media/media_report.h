#pragma once

#include <QString>
#include <cstdio>
#include <functional>

namespace telvana::media
{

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

// A callback that prints reports as lines to `out`: every digit as
// "media dtmf <digit>", and the level at most once per `levelIntervalMs` as
// "media level <dB> dB <Hz> Hz" (the command-line user agent's output).
MediaReportCallback printingMediaReports(FILE *out, int levelIntervalMs = 1000);

} // namespace telvana::media
