#include "app/app_config.h"
#include "app/app_deep_linking.h"
#include "app/app_window_manager.h"
#include "app/deep_link_source.h"
#include "app/prod_stage.h"
#include "app/single_instance.h"
#include "bootstrap.h"
#include "data_providers/local_storage/local_storage.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

void reportStartFailure(const char *what)
{
    std::fprintf(stderr, "telvana: start-up failed: %s\n", what);
    std::fflush(stderr);
    QCoreApplication::exit(1);
}

QCoro::Task<> start()
{
    try {
        co_await telvana::bootstrap();
    } catch (const std::exception &error) {
        reportStartFailure(error.what());
    } catch (...) {
        reportStartFailure("unknown failure");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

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

    // The start-up runs inside the event loop, so that a failure can end it.
    QTimer::singleShot(0, &app, [] { start(); });
    const int result = app.exec();
    if (auto &storage = telvana::startedApplication().storage)
        storage->flush();
    telvana::appWindowManager().setWindowHost(nullptr);
    return result;
}
