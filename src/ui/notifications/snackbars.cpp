/*
 * Builds the two kinds of snack bar, alert and info, and passes them to the host that serves the
 * given widget. The build() methods only fill in a SnackBar, while the show() methods send it
 * through present(), which settles the action button first.
 */
#include "ui/notifications/snackbars.h"

#include "app/app_logs.h"
#include "services/localization.h"
#include "ui/notifications/snack_bar_host.h"
#include "ui/painting/app_colors.h"

namespace telvana
{

namespace
{
// The common part of both kinds: resolve the action and hand the bar to the host.
void present(QWidget *context, SnackBar bar)
{
    // The null callback is enough for "Dismiss": the host closes the bar on a press before it
    // looks for a callback.
    if (!bar.action && bar.actionColor)
        bar.action = SnackBarAction { translate("Dismiss"), nullptr, *bar.actionColor };
    SnackBarHost *host = SnackBarHost::of(context);
    if (!host) {
        log.w("SnackBar", QStringLiteral("no snack-bar host for: ") + bar.message);
        return;
    }
    host->showSnackBar(bar);
}
} // namespace

SnackBar SnackBarAlert::build(const QString &message, const Options &options)
{
    SnackBar bar;
    bar.autoHide = options.autoHide;
    // Used just with auto-hide; otherwise effectiveDisplayTime() returns the no-limit time
    // instead.
    bar.displayTime = std::chrono::seconds(20);
    bar.link = options.link;
    bar.linkText = options.linkText;
    bar.message = message;
    bar.backgroundColor = QColor::fromRgba(AppColors::alertBackground);
    bar.textColor = Qt::white;
    bar.action = options.action;
    // Set for every alert, so present() adds "Dismiss" when the options bring no action. Info bars
    // leave it empty and get no button.
    bar.actionColor = QColor(Qt::white);
    bar.showCloseIcon = options.showCloseIcon;
    return bar;
}

void SnackBarAlert::show(QWidget *context, const QString &message, const Options &options)
{
    present(context, build(message, options));
}

SnackBar SnackBarInfo::build(const QString &message)
{
    SnackBar bar;
    bar.displayTime = std::chrono::seconds(4);
    bar.message = message;
    bar.backgroundColor = QColor::fromRgba(AppColors::lightGreen);
    bar.textColor = QColor::fromRgba(AppColors::darkText);
    return bar;
}

void SnackBarInfo::show(QWidget *context, const QString &message)
{
    present(context, build(message));
}

void showSnackBarMessage(QWidget *context, const SnackBarMessage &message)
{
    if (message.type == SnackBarType::info)
        SnackBarInfo::show(context, message.message);
    else
        SnackBarAlert::show(context, message.message);
}

} // namespace telvana
