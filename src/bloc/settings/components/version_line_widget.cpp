/*
 * Shows a version text that copies itself to the clipboard when clicked. A left release inside the
 * label leads to copyToClipboard(), which fills the clipboard at once and leaves the notice to the
 * event loop.
 */
#include "bloc/settings/components/version_line_widget.h"

#include "app/app_version.h"
#include "services/localization.h"
#include "ui/context.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace telvana
{

VersionLineWidget::VersionLineWidget(const QString &text, QWidget *parent)
    : QLabel(text.isEmpty() ? appVersion().fullName() : text, parent)
{
    setObjectName(QStringLiteral("versionLine"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setCursor(Qt::PointingHandCursor);
    TextStyle { AppColors::black60(), BuildContextExtension(this).smallFontSize(), 400, 0, QStringLiteral("Open Sans") }
        .applyTo(this);
}

void VersionLineWidget::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(text());
    QPointer<VersionLineWidget> self(this);
    // The zero timer runs after the current event is handled. With this widget as its context, the
    // timer is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (self)
            SnackBarInfo::show(self, translate("Version copied to clipboard"));
    });
}

void VersionLineWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the label and released outside copies nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        copyToClipboard();
    QLabel::mouseReleaseEvent(event);
}

void VersionLineWidget::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    QFont f = font();
    // setPixelSize() needs a value above zero: 11.6 rounds to 12, and 0.3 rounds to 0 and is
    // raised to 1.
    f.setPixelSize(qMax(1, qRound(BuildContextExtension(this).smallFontSize())));
    if (f != font())
        setFont(f);
}

} // namespace telvana
