#include "ui/url_opener.h"

#include "app/app_logs.h"
#include "ui/notifications/snackbars.h"

#include <QDesktopServices>
#include <QPointer>
#include <QWidget>

namespace telvana {

namespace {
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> function;
    return function;
}
} // namespace

void UrlOpener::setOpener(std::function<bool(const QUrl &)> function)
{
    opener() = std::move(function);
}

void UrlOpener::launch(QWidget *context, const QString &url)
{
    QPointer<QWidget> guarded(context);
    const QUrl parsed(url, QUrl::StrictMode);
    bool opened = false;
    if (parsed.isValid() && !parsed.scheme().isEmpty())
        opened = opener() ? opener()(parsed) : QDesktopServices::openUrl(parsed);
    if (opened)
        return;
    log.w("UrlOpener", QStringLiteral("launch: could not open ") + url);
    if (guarded && guarded->isVisible())
        SnackBarAlert::show(guarded, QStringLiteral("Could not launch ") + url);
}

} // namespace telvana
