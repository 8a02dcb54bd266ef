// Renders every registered screen into PNG files:
//   telvana-screen-gallery [output folder] [language] [name filter]
#include "screen_gallery.h"

#include "services/localization.h"
#include "ui/painting/app_theme.h"
#include "ui/painting/styles.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <cstdio>

namespace telvana::gallery
{

std::vector<Registration> &registrations()
{
    static std::vector<Registration> all;
    return all;
}

} // namespace telvana::gallery

using namespace telvana;

namespace
{

constexpr int kDefaultHeight = 710;

bool render(const gallery::Screen &screen, const QDir &out, int width)
{
    QWidget window;
    window.resize(width, kDefaultHeight);
    styles::setDisplayWindow(&window);
    QWidget *widget = screen.build();
    if (!widget) {
        std::fprintf(stderr, "%s: no widget\n", qPrintable(screen.name));
        return false;
    }
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(width, screen.height > 0 ? screen.height : kDefaultHeight);
    widget->show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QString file = out.filePath(QStringLiteral("%1_%2.png").arg(screen.name).arg(width));
    const bool saved = widget->grab().save(file);
    if (saved)
        std::printf("%s\n", qPrintable(file));
    else
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    delete widget;
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app);
    const QStringList args = QCoreApplication::arguments();
    const QString outPath = args.size() > 1 ? args.at(1) : QStringLiteral("screen-gallery");
    const QString language = args.size() > 2 ? args.at(2) : QStringLiteral("en");
    const QRegularExpression filter(args.size() > 3 ? args.at(3) : QStringLiteral("."));
    QDir out;
    if (!out.mkpath(outPath)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outPath));
        return 1;
    }
    out.setPath(outPath);
    Localization::instance().init(language, QStringLiteral("en"));
    Localization::instance().setLanguage(language);

    gallery::ScreenGallery screens;
    for (gallery::Registration registration : gallery::registrations())
        registration(screens);
    int failures = 0;
    for (const gallery::Screen &screen : screens.screens()) {
        if (!filter.match(screen.name).hasMatch())
            continue;
        for (int width : { 320, 600 })
            failures += render(screen, out, width) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
