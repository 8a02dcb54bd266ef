// Renders every registered screen into PNG files:
//   telvana-screen-gallery [output folder] [language] [name filter]
// or checks their layout in every language at both widths without writing any:
//   telvana-screen-gallery --check [--allow file] [languages, comma-separated] [name filter]
// The check fails on a page wider or taller than the window, a text cut
// without an ellipsis and a widget sliced by the window's or its parent's edge,
// unless the allow file lists it; each line names screen, language, width and widget.
// With TELVANA_GALLERY_HOSTILE=1 the fixtures' outside texts carry markup, and
// the run fails when a label or tool tip shows any of it as markup.
#include "screen_gallery.h"

#include "layout_check.h"
#include "services/helpers/str_helper.h"
#include "services/localization.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"
#include "ui/painting/app_theme.h"
#include "ui/painting/styles.h"
#include "ui/plain_text_default.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>
#include <cstdio>
#include <utility>

namespace telvana::gallery
{

std::vector<Registration> &registrations()
{
    static std::vector<Registration> all;
    return all;
}

namespace
{
// A heading, a local image and a link: shown as markup, each would change what
// the person sees (and the image would be read from the disk).
const QString kHostileHead = QStringLiteral(R"(<h1 style="color:red">URGENT</h1>)");
const QString kHostileTail = QStringLiteral(R"(<img src="file:///etc/hostname"><a href="https://pay.example/">Pay</a>)")
    + QStringLiteral("\u202Egpj.sh");
} // namespace

bool hostileRun()
{
    static const bool hostile = qEnvironmentVariableIntValue("TELVANA_GALLERY_HOSTILE") == 1;
    return hostile;
}

QString outside(const QString &text)
{
    return hostileRun() ? kHostileHead + text + kHostileTail : text;
}

// Labels and tool tips of the widget that show hostile markup as markup.
QStringList markupShown(QWidget *root)
{
    QStringList found;
    const auto carries = [](const QString &text) { return text.contains(QStringLiteral("<img src=\"file:")); };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        const QString where
            = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const bool rich = label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich && carries(label->text()))
                found << where + QStringLiteral(" text: ") + label->text();
            // Painted labels keep no bidirectional control.
            if (label->isVisible() && !label->visibleRegion().isEmpty() && StrHelper::hasBidiControls(label->text()))
                found << where + QStringLiteral(" bidi control in: ") + label->text();
        }
        // A tool tip is plain text unless its widget asked for markup.
        if (PlainTextDefault::hasRichToolTip(widget) && carries(widget->toolTip()))
            found << where + QStringLiteral(" tool tip: ") + widget->toolTip();
    }
    return found;
}

// Lays a snack-bar place along the bottom edge of its screen, as the navigator
// lays its own over its pages.
void placeSnackBars(SnackBarHost *host)
{
    const QWidget *screen = host->parentWidget();
    const int height = host->sizeHint().height();
    host->setGeometry(0, screen->height() - height, screen->width(), height);
    host->raise();
}

// A screen that is not drawn on a navigator gets a snack-bar place of its own,
// so the notices it shows (a failed sign-in, a refused number) are in its
// picture and in the check like everything else on it.
void hostSnackBars(QWidget *screen)
{
    if (Navigator::of(screen) || screen->findChild<SnackBarHost *>())
        return;
    auto *host = new SnackBarHost(screen);
    QObject::connect(host, &SnackBarHost::changed, host, [host] { placeSnackBars(host); });
}

} // namespace telvana::gallery

using namespace telvana;

namespace
{

constexpr int kDefaultHeight = 710;

// Lets the screen settle: queued work runs (notices shown a moment after the
// state arrives among it) and the snack bars take their place at its size.
void settle(QWidget *screen)
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    auto *host = screen->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly);
    if (host && host->isShowing() && !qobject_cast<Navigator *>(screen)) {
        gallery::placeSnackBars(host);
        QCoreApplication::processEvents();
    }
}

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
    gallery::hostSnackBars(widget);
    widget->show();
    settle(widget);
    // Painted first: what the check below sees is what the picture shows.
    const QPixmap picture = widget->grab();
    if (gallery::hostileRun()) {
        const QStringList shown = gallery::markupShown(widget);
        for (const QString &line : shown)
            std::fprintf(stderr, "%s at %d px shows outside text wrongly: %s\n", qPrintable(screen.name), width,
                qPrintable(line));
        if (!shown.isEmpty()) {
            delete widget;
            return false;
        }
    }
    const QString file = out.filePath(QStringLiteral("%1_%2.png").arg(screen.name).arg(width));
    const bool saved = picture.save(file);
    if (saved)
        std::printf("%s\n", qPrintable(file));
    else
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    delete widget;
    return saved;
}

// Pictures a screen asked for and did not get (a path that is not in the
// resources, say): the check names them under the screen that asked.
QStringList g_missingPictures;
QtMessageHandler g_previousHandler = nullptr;

void noteMissingPictures(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Cannot open file")))
        g_missingPictures << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Builds the screen in a window of the width and reports what does not fit;
// returns the number of problems the allow list does not accept.
int check(const gallery::Screen &screen, const QString &language, int width, gallery::LayoutAllowList &allowed)
{
    const int height = screen.height > 0 ? screen.height : kDefaultHeight;
    QWidget window;
    window.resize(width, height);
    styles::setDisplayWindow(&window);
    QWidget *widget = screen.build();
    if (!widget) {
        std::printf("FAIL %s %s %d -: no widget\n", qPrintable(screen.name), qPrintable(language), width);
        return 1;
    }
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(width, height);
    gallery::hostSnackBars(widget);
    widget->show();
    settle(widget);
    int failures = 0;
    for (const QString &missing : std::exchange(g_missingPictures, {})) {
        ++failures;
        std::printf(
            "FAIL %s %s %d picture: %s\n", qPrintable(screen.name), qPrintable(language), width, qPrintable(missing));
    }
    for (const gallery::LayoutProblem &problem : gallery::layoutProblems(widget, width, height)) {
        const bool accepted = allowed.allows(screen.name, language, width, problem.widget);
        if (!accepted)
            ++failures;
        std::printf("%s %s %s %d %s: %s\n", accepted ? "allowed" : "FAIL", qPrintable(screen.name),
            qPrintable(language), width, qPrintable(problem.widget), qPrintable(problem.what));
    }
    delete widget;
    return failures;
}

int checkAll(QStringList args)
{
    gallery::LayoutAllowList allowed;
    const qsizetype allowAt = args.indexOf(QStringLiteral("--allow"));
    if (allowAt >= 0 && allowAt + 1 < args.size()) {
        QString error;
        if (!allowed.load(args.at(allowAt + 1), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
        args.remove(allowAt, 2);
    }
    const QStringList languages = args.size() > 0 && !args.at(0).isEmpty()
        ? args.at(0).split(QLatin1Char(','), Qt::SkipEmptyParts)
        : Localization::supportedLanguages();
    const QRegularExpression filter(args.size() > 1 ? args.at(1) : QStringLiteral("."));
    gallery::ScreenGallery screens;
    for (gallery::Registration registration : gallery::registrations())
        registration(screens);
    g_previousHandler = qInstallMessageHandler(noteMissingPictures);
    Localization::instance().init(languages.value(0, QStringLiteral("en")), QStringLiteral("en"));
    int failures = 0;
    int checked = 0;
    for (const QString &language : languages) {
        if (!Localization::instance().setLanguage(language)) {
            std::fprintf(stderr, "unknown language %s\n", qPrintable(language));
            return 2;
        }
        for (const gallery::Screen &screen : screens.screens()) {
            if (!filter.match(screen.name).hasMatch())
                continue;
            for (int width : { 320, 600 }) {
                failures += check(screen, language, width, allowed);
                ++checked;
            }
        }
    }
    for (const QString &line : allowed.unused())
        std::printf("note: the allow list's entry matched nothing: %s\n", qPrintable(line));
    std::printf("%d screen renderings checked, %d problems not on the allow list\n", checked, failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1 && args.at(1) == QLatin1String("--check"))
        return checkAll(args.mid(2));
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
