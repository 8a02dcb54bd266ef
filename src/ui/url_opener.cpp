#include "ui/url_opener.h"

#include "services/helpers/uri_helper.h"
#include "ui/notifications/snackbars.h"

#include <QPointer>
#include <QWidget>

namespace telvana
{

namespace
{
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
    // The link rules (allowed schemes, parsing) are UriHelper's; this only
    // adds the alert on the screen that asked.
    class FunctionOpener : public LinkOpener
    {
    public:
        bool openUrl(const QUrl &link) override { return opener()(link); }
    } injected;
    LinkOpener &target = opener() ? static_cast<LinkOpener &>(injected) : desktopLinkOpener();
    QPointer<QWidget> guarded(context);
    UriHelper::launch(
        url,
        [guarded](const QString &message) {
            if (guarded && guarded->isVisible())
                SnackBarAlert::show(guarded, message);
        },
        target);
}

} // namespace telvana
