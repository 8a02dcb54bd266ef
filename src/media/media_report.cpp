/*
 * Turns media reports into flushed text lines, holding back level lines that come too soon after
 * the last one.
 */
#include "media/media_report.h"

#include <QElapsedTimer>
#include <memory>

namespace telvana::media
{

MediaReportCallback printingMediaReports(FILE *out, int levelIntervalMs)
{
    // Shared by the callback's copies, so the interval counts for all of them together; the first
    // level prints at once.
    auto clock = std::make_shared<QElapsedTimer>();
    return [out, levelIntervalMs, clock](const MediaReport &report) {
        if (report.kind == MediaReport::Kind::Digit) {
            std::fprintf(out, "media dtmf %s\n", report.digit.toUtf8().constData());
        } else {
            if (clock->isValid() && clock->elapsed() < levelIntervalMs) {
                return;
            }
            clock->start();
            std::fprintf(out, "media level %.1f dB %.0f Hz\n", report.rmsDb, report.dominantHz);
        }
        std::fflush(out);
    };
}

} // namespace telvana::media
