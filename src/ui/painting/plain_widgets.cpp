/*
 * Colours widgets and labels through their palettes, without style sheets.
 */
#include "ui/painting/plain_widgets.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <algorithm>

namespace telvana
{

void fillBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A child widget does not paint its Window colour by itself; without this flag the new colour
    // would not show.
    widget->setAutoFillBackground(true);
}

void fillBackground(QWidget *widget, QRgb colour)
{
    fillBackground(widget, QColor::fromRgba(colour));
}

void fillBackground(QWidget *widget, Qt::GlobalColor colour)
{
    fillBackground(widget, QColor(colour));
}

QLabel *colouredLabel(const QString &text, double pixelSize, const QColor &colour, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    QFont font = l->font();
    // QFont takes whole pixels, so the fraction is cut off: 13.9 becomes 13. The lower bound also
    // keeps out zero and negative sizes, which QFont rejects.
    font.setPixelSize(std::max(9, int(pixelSize)));
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

} // namespace telvana
