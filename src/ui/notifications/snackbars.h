#pragma once

#include "ui/notifications/snack_bar.h"
#include "ui/notifications/snack_bar_type.h"

#include <QString>

class QWidget;

namespace telvana
{

// A failure or warning: dark red, 20 seconds (no time limit without
// auto-hide), "Dismiss" unless an action is given. The message is shown as
// given: callers translate it first.
struct SnackBarAlertOptions {
    std::optional<SnackBarAction> action;
    bool autoHide = true;
    QString link;
    QString linkText;
    bool showCloseIcon = false;
};

class SnackBarAlert
{
public:
    using Options = SnackBarAlertOptions;

    static SnackBar build(const QString &message, const Options &options = {});
    static void show(QWidget *context, const QString &message, const Options &options = {});
};

// A confirmation: light green, 4 seconds, no action.
class SnackBarInfo
{
public:
    static SnackBar build(const QString &message);
    static void show(QWidget *context, const QString &message);
};

// Shows the snack bar of a presentation event's type.
void showSnackBarMessage(QWidget *context, const SnackBarMessage &message);

} // namespace telvana
