// Stands in for a running Telvana in the hand-over test: owns the link socket
// and prints every request a handler receives, one per line.
#include "app/app_deep_linking.h"
#include "app/deep_link_source.h"
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    auto *links = new telvana::DeepLinkSource(&app);
    telvana::SingleInstance instance(links, &app, qEnvironmentVariable("TELVANA_INSTANCE_SOCKET"));
    if (instance.claim({}) != telvana::SingleInstance::Role::Primary) {
        std::printf("not primary\n");
        return 2;
    }
    auto &deepLinks = telvana::appDeepLinking();
    deepLinks.setSource(links);
    deepLinks.ensureInitialized();
    deepLinks.addVoIPHandler([](const QString &number) {
        std::printf("dial %s\n", qPrintable(number));
        std::fflush(stdout);
    });
    deepLinks.addVoIPSpyCallHandler([](const QString &number, const QString &spyId, const std::optional<QString> &) {
        std::printf("spy %s %s\n", qPrintable(number), qPrintable(spyId));
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
}
