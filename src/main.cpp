#include "app/app_config.h"
#include "app/app_deep_linking.h"
#include "app/app_logs.h"
#include "app/crash_reporter.h"
#include "app/deep_link_source.h"
#include "app/prod_stage.h"
#include "app/single_instance.h"
#include "app_identity.h"
#include "bootstrap.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <malloc.h>

namespace
{

void reportStartFailure(const char *what)
{
    std::fprintf(stderr, "telvana: start-up failed: %s\n", what);
    std::fflush(stderr);
    QCoreApplication::exit(1);
}

QCoro::Task<> start(telvana::StartedApplication &started)
{
    try {
        co_await telvana::bootstrap(started);
    } catch (const std::exception &error) {
        reportStartFailure(error.what());
    } catch (...) {
        reportStartFailure("unknown failure");
    }
}

// The process runs all day. By default the allocator raises its limit for
// serving a block from fresh pages each time such a block is freed, so after
// the first few, icons, images and network buffers of a few hundred KiB come
// from the heap, and the heap keeps its highest size. Fixed limits keep large
// blocks in their own pages, given back when freed.
void keepLargeBlocksReturnable()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

} // namespace

int main(int argc, char *argv[])
{
    keepLargeBlocksReturnable();
    QApplication app(argc, argv);
    telvana::applyApplicationIdentity(app);
    // Errors logged before the log has a logger still reach crash reporting.
    telvana::routeLoggedErrorsTo(telvana::log, telvana::crashReporter());

    telvana::appConfig().ensureInitialized(std::make_shared<telvana::ProdStage>());

    // Links on the command line (tel:..., vexspy:..., orvanta-oauth:...). When
    // Telvana already runs, they go to it and this process ends here.
    QStringList links;
    for (const QString &argument : app.arguments().mid(1)) {
        if (!argument.startsWith(QLatin1Char('-')))
            links << argument;
    }
    auto *linkSource = new telvana::DeepLinkSource(&app);
    auto *instance = new telvana::SingleInstance(linkSource, &app, qEnvironmentVariable("TELVANA_INSTANCE_SOCKET"));
    if (instance->claim(links) == telvana::SingleInstance::Role::Secondary)
        return 0;
    telvana::appDeepLinking().setSource(linkSource);

    // What the start-up makes belongs to main() and is closed before the
    // QApplication ends.
    telvana::StartedApplication started;
    // The start-up runs inside the event loop, so that a failure can end it.
    QTimer::singleShot(0, &app, [&started] { start(started); });
    const int result = app.exec();
    telvana::shutdown(started);
    return result;
}
