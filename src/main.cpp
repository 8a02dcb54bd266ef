#include "app/app_deep_linking.h"
#include "app/app_window_manager.h"
#include "app/deep_link_source.h"
#include "app/single_instance.h"
#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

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
    telvana::appDeepLinking().ensureInitialized();

    telvana::MainWindow window;
    telvana::appWindowManager().setWindowHost(&window);
    // Runs to completion at once: the window manager's start does not wait.
    auto started = telvana::appWindowManager().ensureInitialized();
    telvana::appWindowManager().setupWindowSize(telvana::WindowOptions{});
    const int result = app.exec();
    telvana::appWindowManager().setWindowHost(nullptr);
    return result;
}
