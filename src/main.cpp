#include "app/app_deep_linking.h"
#include "app/deep_link_source.h"
#include "app/single_instance.h"

#include <QApplication>
#include <QWidget>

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

    QWidget window;
    window.setWindowTitle(QStringLiteral("Telvana"));
    window.resize(400, 710);
    window.show();
    return app.exec();
}
