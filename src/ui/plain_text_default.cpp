/*
 * Watches events of the whole application to keep label, button and tool tip text from being read
 * as markup or reordered by bidirectional controls. install puts the filter on the application
 * object, where it sees Polish, Paint and ToolTip events before their receiver does.
 * setRichToolTip marks a widget with a dynamic property, and the filter reads that mark to leave
 * the widget's tip alone.
 */
#include "ui/plain_text_default.h"

#include "services/helpers/str_helper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

namespace telvana
{

namespace
{

constexpr const char *kRichToolTip = "telvanaRichToolTip";

class PlainTextFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Polish comes before a widget is first shown, so the format is settled before the label
        // paints.
        if (event->type() == QEvent::Polish) {
            auto *label = qobject_cast<QLabel *>(watched);
            // The tool tip's own label shows what the filter below hands it.
            if (label && label->textFormat() == Qt::AutoText && !label->windowFlags().testFlag(Qt::ToolTip))
                label->setTextFormat(Qt::PlainText);
        } else if (event->type() == QEvent::Paint) {
            // setText can request another paint, so it runs only when there are controls to strip.
            if (auto *label = qobject_cast<QLabel *>(watched); label && StrHelper::hasBidiControls(label->text()))
                label->setText(StrHelper::withoutBidiControls(label->text()));
            else if (auto *button = qobject_cast<QAbstractButton *>(watched);
                     button && StrHelper::hasBidiControls(button->text()))
                button->setText(StrHelper::withoutBidiControls(button->text()));
        } else if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const QString tip = StrHelper::withoutBidiControls(widget->toolTip());
            // Returning false passes the event on, so Qt itself shows a rich tip with its markup.
            if (tip.isEmpty() || PlainTextDefault::hasRichToolTip(widget))
                return false;
            const auto *help = static_cast<QHelpEvent *>(event);
            // Escaped and wrapped in a paragraph: the tip reads it as markup
            // that holds nothing but the text.
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal), widget, QRect(),
                widget->toolTipDuration());
            // Consuming the event keeps the widget from showing its raw tip in place of this one.
            return true;
        }
        return false;
    }
};

} // namespace

void PlainTextDefault::install(QApplication &app)
{
    static const char *kInstalled = "telvanaPlainTextDefault";
    // The mark lives on the application object, so a second call for the same application adds no
    // second filter.
    if (app.property(kInstalled).toBool())
        return;
    app.setProperty(kInstalled, true);
    app.installEventFilter(new PlainTextFilter(&app));
}

void PlainTextDefault::setRichToolTip(QWidget *widget, const QString &html)
{
    widget->setProperty(kRichToolTip, true);
    widget->setToolTip(html);
}

bool PlainTextDefault::hasRichToolTip(const QWidget *widget)
{
    return widget->property(kRichToolTip).toBool();
}

} // namespace telvana
